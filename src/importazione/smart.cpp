#include "importazione/smart.h"

#include "catalogo/anagrafiche.h"
#include "core/cartella_lavoro.h"

AmbienteSmart ambiente_smart_corrente() {
    return {config(), anagrafiche(), dati_master(), percorso_listino_lavoro()};
}

QString chiave_indice(IndiceCodice indice) {
    switch (indice) {
    case IndiceCodice::Codforn:
        return QStringLiteral("codforn");
    case IndiceCodice::Minsan:
        return QStringLiteral("minsan");
    case IndiceCodice::Barcode:
        break;
    }
    return QStringLiteral("barcode");
}

AnalisiSmart lavoro_analisi_intelligente(const QString&, const AmbienteSmart&) {
    return {};
}

QString testo_colonne_riconosciute(const RisultatoRiconoscimento&) {
    return {};
}

QString fmt_euro_smart(std::optional<double>) {
    return {};
}

QString fmt_euro_smart(const Valore&) {
    return {};
}

QString frase_quanti(int, const QString& uno, const QString&) {
    return uno;
}

RisultatoNuoviSmart lavoro_inserisci_nuovi_smart(const ContestoNuoviSmart&, const AmbienteSmart&) {
    return {};
}

RisultatoPrezziSmart lavoro_applica_prezzi_intelligente(const ContestoPrezziSmart&,
                                                        const AmbienteSmart&) {
    return {};
}

QString fornitore_da_nome_file(const QString&, const AmbienteSmart&) {
    return {};
}

QString fornitore_da_nome_file(const QString& nome_file) {
    return fornitore_da_nome_file(nome_file, ambiente_smart_corrente());
}
