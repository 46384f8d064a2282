/*
 * Builds the preview from the data handed in, all in the constructor, and afterwards only reads
 * the ticks back. The first rows become display texts in the table, and the skipped rows, when
 * there are some, a second page beside it. Row position ties the parts together: the table holds a
 * prefix of the rows to write, so one index means the same row in the data, in the orange flags
 * and in the set that esclusi returns.
 */
#include "ui/dialoghi/anteprima.h"

#include "core/prezzi_codici.h"
#include "ui/componenti/base.h"
#include "ui/componenti/pulsanti.h"
#include "ui/componenti/tabella.h"

#include <QHBoxLayout>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Formats cell by cell with formatta_cella; order and number of cells stay the same, so the texts
// still line up with the column titles.
RigaValori come_testi(const RigaValori& riga) {
    RigaValori testi;
    testi.reserve(riga.size());
    for (const Valore& v : riga) {
        testi.emplace_back(formatta_cella(v));
    }
    return testi;
}

} // namespace

DialogoAnteprima::DialogoAnteprima(QWidget* parent, const DatiAnteprima& dati)
    : DialogoModulo(parent, dati.titolo, 1000, 700, dati.testo_ok) {
    riepilogo = new Etichetta(dati.riepilogo.join(QLatin1Char('\n')));
    // Plain text stops Qt from taking a summary line that holds tags or a < sign for rich text.
    riepilogo->setTextFormat(Qt::PlainText);
    aggiungi(riepilogo);

    // The full count goes in the heading, the capped one limits the table: 450 rows give "Elenco
    // (450) (mostrate le prime 300)" and 300 loaded rows, while exactly 300 rows give no note.
    const int tutte = static_cast<int>(dati.righe.size());
    const int mostrate = std::min(tutte, MAX_RIGHE_ANTEPRIMA);
    const QString nota = tutte > MAX_RIGHE_ANTEPRIMA
                             ? QStringLiteral(" (mostrate le prime %1)").arg(MAX_RIGHE_ANTEPRIMA)
                             : QString();

    QStringList titoli;
    std::map<int, int> larghezze;
    for (const auto& [titolo, larghezza] : dati.colonne) {
        // The number of titles before the append is the index of this column, so the first one
        // gets key 0.
        larghezze[static_cast<int>(titoli.size())] = larghezza;
        titoli.append(titolo);
    }
    std::vector<RigaValori> righe;
    righe.reserve(static_cast<std::size_t>(mostrate));
    for (int i = 0; i < mostrate; ++i) {
        righe.push_back(come_testi(dati.righe[static_cast<std::size_t>(i)]));
    }
    tabella = new TabellaDati(titoli, true, larghezze);
    tabella->setMinimumHeight(320);
    tabella->imposta_dati(titoli, righe);
    // The flags may be fewer than the rows, or none at all: the second bound stops there and the
    // remaining rows get no colour.
    for (int i = 0; i < mostrate && static_cast<std::size_t>(i) < dati.evidenzia.size(); ++i) {
        if (dati.evidenzia[static_cast<std::size_t>(i)]) {
            tabella->modello->imposta_colore_riga(i, QStringLiteral("arancio"));
        }
    }

    auto* elenco = new QWidget;
    auto* colonna_elenco = new QVBoxLayout(elenco);
    colonna_elenco->setContentsMargins(0, 0, 0, 0);
    colonna_elenco->setSpacing(6);
    etichetta_elenco = new Etichetta(
        QStringLiteral("Elenco (%1)%2: in arancione le righe da controllare").arg(tutte).arg(nota),
        QStringLiteral("secondario"), nullptr, false);
    btn_seleziona_tutte = new Pulsante(QStringLiteral("Seleziona tutte"), QStringLiteral("testo"));
    btn_deseleziona_tutte =
        new Pulsante(QStringLiteral("Deseleziona tutte"), QStringLiteral("testo"));
    colonna_elenco->addLayout(
        riga({etichetta_elenco, nullptr, btn_seleziona_tutte, btn_deseleziona_tutte}));
    colonna_elenco->addWidget(tabella, 1);
    connect(btn_seleziona_tutte, &QPushButton::clicked, this,
            [this] { tabella->modello->imposta_tutte(true); });
    connect(btn_deseleziona_tutte, &QPushButton::clicked, this,
            [this] { tabella->modello->imposta_tutte(false); });

    // Page 0 is the list and page 1 the skipped rows, the same order as the two segments of the
    // chooser below.
    pila = new QStackedWidget;
    pila->addWidget(elenco);
    if (!dati.scarti.empty()) {
        const int saltate = static_cast<int>(dati.scarti.size());
        scelta_vista = new ControlloSegmentato({QStringLiteral("Da inserire (%1)").arg(tutte),
                                                QStringLiteral("Saltate (%1)").arg(saltate)});
        aggiungi(scelta_vista);
        const QStringList titoli_scarti{QStringLiteral("Riga"), QStringLiteral("Motivo")};
        tabella_scarti = new TabellaDati(titoli_scarti, false, {{0, 560}, {1, 300}});
        tabella_scarti->setMinimumHeight(320);
        std::vector<RigaValori> scarti;
        for (int i = 0; i < std::min(saltate, MAX_RIGHE_ANTEPRIMA); ++i) {
            const ScartoAnteprima& s = dati.scarti[static_cast<std::size_t>(i)];
            scarti.push_back({formatta_cella(s.riga), formatta_cella(s.motivo)});
        }
        tabella_scarti->imposta_dati(titoli_scarti, scarti);
        pila->addWidget(tabella_scarti);
        connect(scelta_vista, &ControlloSegmentato::cambiato, pila,
                [this](int indice) { pila->setCurrentIndex(indice == 1 ? 1 : 0); });
    }
    corpo->addWidget(pila, 1);
}

// Collects the positions whose tick is off. With 450 rows the result can only hold indexes from 0
// to 299, and an empty set means that no shown row was taken out.
std::set<int> DialogoAnteprima::esclusi() const {
    std::set<int> fuori;
    const std::vector<bool> spunte = tabella->modello->spunte();
    for (std::size_t i = 0; i < spunte.size(); ++i) {
        if (!spunte[i]) {
            fuori.insert(static_cast<int>(i));
        }
    }
    return fuori;
}
