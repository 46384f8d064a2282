/*
 * Builds the edit dialog of one product from a table of field descriptions and reads it back. The
 * table is split into titled groups, each field becomes a tick box, a drop-down or a text field
 * according to its type, and the widgets are kept in a map by column number. Reading back walks
 * that same map, so a column takes part in the edit when its widget was registered there. The
 * check function passes the collected values to the editor logic, which applies them or returns an
 * error text.
 */
#include "ui/pagine/modulo_prodotto.h"

#include "catalogo/anagrafiche.h"
#include "catalogo/fornitori_scelta.h"
#include "catalogo/reparti_iva.h"
#include "core/fogli_cassa.h"
#include "core/layout_master.h"
#include "core/prezzi_codici.h"
#include "prodotti/celle_modifica.h"
#include "prodotti/costo.h"
#include "ui/componenti/base.h"
#include "ui/componenti/sezioni.h"

#include <QFileInfo>
#include <QVBoxLayout>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

namespace {

const QString VOCE_VUOTA_PRODOTTO = QStringLiteral("—");

// The drop-down maps of the form, label → value, built once per form.
struct MenuModuloProdotto {
    MenuAnagrafica reparti;
    MenuAnagrafica categorie;
    MenuAnagrafica fornitori;
};

MenuModuloProdotto menu_modulo_prodotto() {
    // The shared pointer is held for the whole function because the category rows below are raw
    // pointers into the registry.
    const std::shared_ptr<const Anagrafiche> a = anagrafiche();
    MenuModuloProdotto m;
    m.reparti = opzioni_reparti(*a);
    const QString categorie = QStringLiteral("Categorie");
    for (const RigaAnagrafica* r : righe_attive(*a, categorie)) {
        // A category without an ID is left out, since the ID is the value the drop-down hands
        // back. With ID "12" and description "Bibite" the entry reads "12 · Bibite" and carries
        // "12".
        const QString id = testo_di(*a, categorie, *r, QStringLiteral("ID"));
        if (!id.isEmpty()) {
            m.categorie.emplace_back(id + QStringLiteral(" · ") +
                                         testo_di(*a, categorie, *r, QStringLiteral("Descrizione")),
                                     id);
        }
    }
    for (const FornitoreScelta& f : elenco_fornitori_scelta()) {
        m.fornitori.emplace_back(f.etichetta, f.id);
    }
    return m;
}

// A drop-down of the entries (with "—" first when `con_vuota`), the product's value selected; a
// value no entry carries is added at the end so that applying the form never loses it.
Tendina* tendina_prodotto(const MenuAnagrafica& voci, bool con_vuota, const Valore& cella) {
    auto* t = new Tendina;
    if (con_vuota) {
        t->addItem(VOCE_VUOTA_PRODOTTO, QString());
    }
    for (const auto& [etichetta, valore] : voci) {
        t->addItem(etichetta, valore);
    }
    const QString valore = come_testo(cella).trimmed();
    if (!valore.isEmpty()) {
        int i = t->findData(valore);
        // In a box with "—" the first entry stands for no value, so a match there does not count
        // as found. A cell holding "77" that no entry carries gets its own entry at the end, and
        // reading the form back gives "77" again.
        if (i < 0 || (con_vuota && i == 0)) {
            t->addItem(valore + QStringLiteral(" · (non in anagrafica)"), valore);
            i = t->count() - 1;
        }
        t->setCurrentIndex(i);
    } else {
        t->setCurrentIndex(0);
    }
    return t;
}

// A type that matches no branch ends as a plain text field. So does a TIPO_REPARTO field when
// there are no departments to list: its drop-down has no "—" and would offer nothing to choose.
QWidget* widget_campo_prodotto(const CampoProdotto& campo, const QString& etichetta,
                               const Valore& cella, const MenuModuloProdotto& menu) {
    if (campo.tipo == TIPO_BOOL) {
        return new CampoSpunta(etichetta, e_da_eliminare_valore(cella));
    }
    if (campo.tipo == TIPO_FLAG) {
        return new CampoSpunta(etichetta, cella_vera(cella));
    }
    if (campo.tipo == TIPO_REPARTO && !menu.reparti.empty()) {
        return tendina_prodotto(menu.reparti, false, cella);
    }
    if (campo.tipo == TIPO_CATEGORIA) {
        return tendina_prodotto(menu.categorie, true, cella);
    }
    if (campo.tipo == TIPO_REPARTO_VUOTO) {
        return tendina_prodotto(menu.reparti, true, cella);
    }
    if (campo.tipo == TIPO_FORNITORE) {
        return tendina_prodotto(menu.fornitori, true, cella);
    }
    return new CampoTesto(come_testo(cella));
}

struct GruppoModuloProdotto {
    QString nome;
    std::vector<const CampoProdotto*> campi;
};

// The groups of the part in view (or of the other part), in form order, without empty ones.
std::vector<GruppoModuloProdotto> gruppi_prodotto(const std::set<int>& in_vista, bool vista) {
    std::vector<GruppoModuloProdotto> gruppi;
    for (const CampoProdotto& campo : CAMPI_PRODOTTO()) {
        // A section row opens a group and the fields after it join the last group opened, so the
        // order of the table matters. Fields before the first section are left out.
        if (campo.tipo == TIPO_SEZIONE) {
            gruppi.push_back({campo.etichetta, {}});
        } else if (!gruppi.empty() && in_vista.contains(campo.colonna) == vista) {
            // The pointer refers to the field table itself, which must outlive the groups.
            gruppi.back().campi.push_back(&campo);
        }
    }
    std::erase_if(gruppi, [](const GruppoModuloProdotto& g) { return g.campi.empty(); });
    return gruppi;
}

} // namespace

std::map<int, QWidget*> disegna_campi_prodotto(DialogoModulo& dialogo, const RecordProdotto& r) {
    const MenuModuloProdotto menu = menu_modulo_prodotto();
    std::set<int> in_vista(CAMPI_PRODOTTO_IN_VISTA().begin(), CAMPI_PRODOTTO_IN_VISTA().end());
    if (gestione_costo_attiva()) {
        in_vista.insert({COL_COSTO, COL_REPARTO_COSTO});
    }
    // Used for columns past the end of a short row, so nothing is read outside the vector.
    static const Valore nulla;
    std::map<int, QWidget*> campi;
    const auto disegna = [&](QVBoxLayout* layout, bool vista) {
        for (const GruppoModuloProdotto& g : gruppi_prodotto(in_vista, vista)) {
            layout->addSpacing(8);
            layout->addWidget(new Etichetta(g.nome, QStringLiteral("sottotitolo")));
            for (const CampoProdotto* campo : g.campi) {
                const QString etichetta = etichetta_campo(campo->colonna, campo->etichetta);
                // Columns count from 1 and cells from 0: column 5 is read from r.v[4].
                const auto i = static_cast<std::size_t>(campo->colonna - 1);
                QWidget* w =
                    widget_campo_prodotto(*campo, etichetta, i < r.v.size() ? r.v[i] : nulla, menu);
                // A tick box already carries its label.
                if (qobject_cast<CampoSpunta*>(w) == nullptr) {
                    layout->addWidget(new Etichetta(etichetta, QStringLiteral("secondario")));
                }
                layout->addWidget(w);
                campi[campo->colonna] = w;
            }
        }
    };
    disegna(dialogo.corpo, true);
    auto* altre = new SezioneRichiudibile(QStringLiteral("Altre informazioni"));
    auto* corpo_altre = new QVBoxLayout;
    corpo_altre->setContentsMargins(0, 0, 0, 0);
    corpo_altre->setSpacing(6);
    // The same lambda with the flag turned lays out the fields that were not in view. Their
    // widgets enter the same map, so they are read back even if the section is never opened.
    disegna(corpo_altre, false);
    altre->aggiungi(corpo_altre);
    dialogo.aggiungi(altre);
    dialogo.corpo->addStretch(1);
    return campi;
}

ValoriModulo valori_inseriti(const std::map<int, QWidget*>& campi) {
    ValoriModulo valori;
    for (const auto& [colonna, w] : campi) {
        // A widget of none of these three kinds adds no entry, so its column is missing from the
        // result rather than empty.
        if (const auto* spunta = qobject_cast<const QCheckBox*>(w)) {
            valori[colonna] = Valore(spunta->isChecked());
        } else if (const auto* menu = qobject_cast<const QComboBox*>(w)) {
            valori[colonna] = Valore(menu->currentData().toString());
        } else if (const auto* testo = qobject_cast<const QLineEdit*>(w)) {
            valori[colonna] = Valore(testo->text());
        }
    }
    return valori;
}

DialogoProdotto::DialogoProdotto(QWidget* parent, LogicaEditor& logica, RecordProdotto& record)
    : DialogoModulo(parent, QStringLiteral("Modifica prodotto %1").arg(record.id), 560, 740,
                    QStringLiteral("Applica"), QStringLiteral("Annulla")),
      logica_(logica), record_(record) {
    // Both placeholders are filled by one call, so a "%2" inside an ID is not taken for a
    // placeholder.
    etichetta(QStringLiteral("ID: %1  ·  File: %2")
                  .arg(record.id,
                       record.nome.isEmpty() ? QFileInfo(record.file).fileName() : record.nome));
    campi = disegna_campi_prodotto(*this, record);
    // The fields are read at each call, so an attempt after an error sees the corrected values.
    _controlla = [this](DialogoModulo&) -> EsitoControllo {
        if (std::optional<QString> errore =
                logica_.applica_singolo(record_, valori_inseriti(campi))) {
            return *errore;
        }
        return {};
    };
}
