/*
 * Fills the fields of the two correction dialogs and passes the edited texts on to the LogicaSmart
 * they refer to. Pressing "Salva" runs the check stored in _controlla, which calls salva on the
 * dialog, and salva calls the import; its answer decides whether the dialog closes. The dialogs
 * hold the import by reference, so it must outlive them, and they change no row themselves.
 */
#include "ui/dialoghi/correggi.h"

#include "core/impostazioni.h"
#include "core/prezzi_codici.h"
#include "importazione/smart_logica.h"
#include "ui/componenti/base.h"

#include <QVBoxLayout>

QString testo_prezzo(const Valore& prezzo) {
    QString testo = fmt_euro_smart(prezzo);
    // The sign goes first and the trim after, so that a space between sign and number is dropped
    // too.
    testo.remove(QStringLiteral("€"));
    return testo.trimmed();
}

QString testo_prezzo(std::optional<double> prezzo) {
    // Tests whether a price is present, not its value: 0.0 is still formatted, only a missing
    // price gives an empty text.
    return prezzo ? testo_prezzo(Valore(*prezzo)) : QString();
}

QString normalizza_iva_campo(const Valore& iva) {
    // A text of spaces alone counts as no rate and does not reach normalizza_iva.
    if (iva.vuoto() || (iva.e_testo() && iva.testo().trimmed().isEmpty())) {
        return {};
    }
    return normalizza_iva(iva);
}

namespace {

// Checks run by "Salva": the import's message keeps the dialog open.
template <class Dialogo> Controllo controllo_di(Dialogo* dialogo) {
    return [dialogo](DialogoModulo&) -> EsitoControllo {
        if (const std::optional<QString> messaggio = dialogo->salva()) {
            return *messaggio;
        }
        return std::monostate{};
    };
}

} // namespace

DialogoCorreggiNuovo::DialogoCorreggiNuovo(QWidget* parent, LogicaSmart& logica,
                                           const NuovoProdottoSmart& prodotto)
    : DialogoModulo(parent, QStringLiteral("Modifica prodotto"), 480, 520), logica_(logica),
      idx_(prodotto.idx) {
    const auto campo = [this](const QString& titolo, const QString& valore,
                              const QString& segnaposto) {
        etichetta(titolo);
        return aggiungi(new CampoTesto(valore, segnaposto));
    };
    campo_desc = campo(QStringLiteral("Descrizione"), prodotto.desc, {});
    campo_barcode =
        campo(QStringLiteral("Barcode"), prodotto.barcode, QStringLiteral("8032454000864"));
    campo_sku = campo(QStringLiteral("Codice fornitore"), prodotto.sku, QStringLiteral("ST00062"));
    campo_prezzo =
        campo(QStringLiteral("Prezzo"), testo_prezzo(prodotto.prezzo), QStringLiteral("3,11"));
    campo_iva = campo(QStringLiteral("IVA"), normalizza_iva_campo(Valore(prodotto.iva)),
                      QStringLiteral("10"));
    campo_marchio = campo(etichetta_tag_impostazione(1), prodotto.marchio, {});
    corpo->addStretch(1);
    _controlla = controllo_di(this);
}

std::optional<QString> DialogoCorreggiNuovo::salva() {
    // The six texts are matched by position and all have the same type, so a swapped pair would
    // compile and end up in the wrong fields.
    return logica_.correggi_nuovo(idx_, CampiCorrezione{campo_desc->text(), campo_barcode->text(),
                                                        campo_sku->text(), campo_prezzo->text(),
                                                        campo_iva->text(), campo_marchio->text()});
}

DialogoCorreggiPrezzo::DialogoCorreggiPrezzo(QWidget* parent, LogicaSmart& logica, int indice,
                                             const VariazionePrezzo& variazione)
    : DialogoModulo(parent, QStringLiteral("Modifica prezzo"), 440, 280), logica_(logica),
      indice_(indice) {
    // A blank description would leave the heading empty, so the code takes its place.
    const QString nome = variazione.desc.trimmed().isEmpty() ? variazione.cod : variazione.desc;
    intestazione = aggiungi(new Etichetta(nome));
    const QString attuale = fmt_euro_smart(variazione.old);
    prezzo_attuale = aggiungi(new Etichetta(QStringLiteral("Prezzo attuale: ") +
                                                (attuale.isEmpty() ? QStringLiteral("—") : attuale),
                                            QStringLiteral("secondario"), nullptr, false));
    etichetta(QStringLiteral("Nuovo prezzo"));
    campo_prezzo =
        aggiungi(new CampoTesto(testo_prezzo(Valore(variazione.nuovo)), QStringLiteral("3,11")));
    corpo->addStretch(1);
    _controlla = controllo_di(this);
}

std::optional<QString> DialogoCorreggiPrezzo::salva() {
    // indice_ is a position, not an identifier: the shown changes must keep their order while the
    // dialog is open, or the price goes to another row.
    return logica_.correggi_prezzo(indice_, campo_prezzo->text());
}
