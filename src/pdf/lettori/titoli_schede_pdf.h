#pragma once

// The name of a catalogue card: which of the texts above a product's code line is its title.
// The lines of the product's card are ranked into a list of title candidates (the large title
// first, then the small label right above the code line, then the lines nearest to it), and the
// name is chosen from that list. Everything here is a pure function of the page's text lines and
// of the page's products (the cards); the product's position is that of its code line.

#include "pdf/documento/pagina_pdf.h"
#include "pdf/documento/risultato_pdf.h"

#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

using LineePaginaPDF = std::vector<RigaTestoPDF>;
using SchedePaginaPDF = std::vector<ProdottoPDF>;

// A product's title candidates, distinct texts in rank order, and how many of the first ones
// came from large titles.
struct CandidatiTitoloPDF {
    QStringList candidati;
    int grandi = 0;
    bool operator==(const CandidatiTitoloPDF&) const = default;
};

// A measure ("ø", "serbatoio", "10 x 20", "12 cm"), any case.
const QRegularExpression& RE_DIMENSIONI_SCHEDA_PDF();
// A whole text that is only a quantity ("250 ml", "20 filtri") or a date ("12/03/2024").
const QRegularExpression& RE_ETICHETTA_SPURIA_PDF();

// True when the line is wider than one card's title may be.
bool riga_troppo_larga_pdf(const RecordPosizionato& riga);
// True for card text that is not a name (descriptive wording, durations, long phrases).
bool testo_di_scheda_non_nome_pdf(const QString& testo);
// True for a one-word line that ends a sentence broken over two lines.
bool coda_di_frase_pdf(const RigaTestoPDF& riga, const LineePaginaPDF& linee);
// True for a second title line ("& Ginger", "di Montagna", "Lavanda Fine").
bool sottotitolo_scheda_pdf(const QString& testo);
// True for a text made only of measures.
bool solo_dimensioni_scheda_pdf(const QString& testo);

// True when the line belongs to the product's card rather than to a neighbouring one.
bool titolo_in_colonna_pdf(const RecordPosizionato& riga, const ProdottoPDF& prodotto,
                           const SchedePaginaPDF& schede);

// The large lines without the page's section titles: when names repeat in one size, larger
// lines that do not repeat are headings, not names.
LineePaginaPDF senza_titoli_di_sezione(const LineePaginaPDF& grandi, const LineePaginaPDF& linee,
                                       const SchedePaginaPDF& schede, double soglia);

// The name read from the card's body: the larger lines at the top of the text block under the
// photo; "" when the block has no size difference.
QString nome_dal_corpo_pdf(const LineePaginaPDF& sopra);

// The small label right above the code line, in the code line's own style; "" when none.
QString etichetta_sopra_codice_pdf(const ProdottoPDF& prodotto, const LineePaginaPDF& linee);

// The name made from a small label and a large title.
QString combina_etichetta_titolo_pdf(const QString& etichetta, const QString& titolo);

// The product's title candidates on its page.
CandidatiTitoloPDF candidati_titolo_pdf(const ProdottoPDF& prodotto, const LineePaginaPDF& linee,
                                        const SchedePaginaPDF& schede);

// The titles (lower case) that stand first for two or more cards of the page, from the cards'
// candidate lists (one per card, in the cards' order) or made here.
QSet<QString> titoli_condivisi_pdf(const std::vector<CandidatiTitoloPDF>& candidati);
QSet<QString> titoli_condivisi_pdf(const SchedePaginaPDF& schede, const LineePaginaPDF& linee);

// The product's name, avoiding the names already given on the page (compared in lower case);
// "" when it has no candidate. The second form takes the candidate list already made.
QString titolo_per_prodotto_pdf(const ProdottoPDF& prodotto, const LineePaginaPDF& linee,
                                const QStringList& nomi_dati, const SchedePaginaPDF& schede,
                                const QSet<QString>& condivisi);
QString titolo_per_prodotto_pdf(const ProdottoPDF& prodotto, const LineePaginaPDF& linee,
                                const QStringList& nomi_dati, const QSet<QString>& condivisi,
                                const CandidatiTitoloPDF& candidati);
