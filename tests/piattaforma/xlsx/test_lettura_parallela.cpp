// A large sheet read in streaming mode is read by several threads: the rows must be the very rows,
// in the same order, that one thread reads, also where the sheet is odd or damaged.

#include "aiuti_xlsx.h"

#include "piattaforma/errori.h"
#include "piattaforma/xlsx/libro.h"

#include <QTemporaryDir>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct LetturaFoglio {
    std::vector<std::pair<int, RigaValori>> righe;
    std::optional<std::string> errore; // what stopped the read
};

// With `tieni` each row's values are taken from the reader, as a caller keeping the rows does:
// every row then fills fresh memory.
LetturaFoglio leggi_foglio_intero(const QString& percorso, OpzioniLettura opzioni,
                                  bool tieni = false) {
    LetturaFoglio esito;
    try {
        Libro wb = apri_libro(percorso, {ModoApertura::Flusso});
        LettoreRighe righe = wb.foglio(0).righe(opzioni);
        while (righe.prossima()) {
            if (tieni) {
                RigaValori valori;
                righe.scambia_valori(valori);
                esito.righe.emplace_back(righe.numero(), std::move(valori));
            } else {
                esito.righe.emplace_back(righe.numero(), righe.valori());
            }
        }
    } catch (const ErroreFile& e) {
        esito.errore = e.what();
    }
    return esito;
}

// Several megabytes of rows (the layer reads a sheet of a few megabytes or more on several
// threads), with what a piece's border may cut: rows without their number after a gap, empty
// rows, inline texts with entities, shared texts, formulas, truth values, texts of formulas.
std::string righe_varie(int n) {
    std::string x;
    for (int r = 1; r <= n; ++r) {
        const std::string s = std::to_string(r);
        if (r % 50 == 0) {
            x += "<row r=\"" + s + "\"/>";
            continue;
        }
        if (r % 83 == 0) {
            continue; // a gap: the next row says its number, or takes this one's + 1
        }
        x += r % 97 == 0 ? std::string("<row>") : "<row r=\"" + s + "\" spans=\"1:7\">";
        x += "<c r=\"A" + s + "\"><v>" + s + "</v></c>";
        x += "<c r=\"B" + s + "\" t=\"inlineStr\"><is><t>Prodotto " + s +
             " &amp; co. &lt;1&gt;</t></is></c>";
        x += "<c r=\"C" + s + "\" t=\"s\"><v>" + std::to_string(r % 3) + "</v></c>";
        x += "<c r=\"D" + s + "\"><f>A" + s + "*2</f><v>" + std::to_string(2 * r) + "</v></c>";
        if (r % 5 != 0) {
            x += "<c r=\"E" + s + "\" t=\"b\"><v>" + (r % 2 ? "1" : "0") + "</v></c>";
        }
        x += "<c r=\"F" + s + "\" t=\"str\"><v>testo " + std::to_string(r % 11) + "</v></c>";
        x += "<c t=\"inlineStr\"><is><t>Marca " + std::to_string(r % 8) + "</t></is></c>";
        x += "</row>";
    }
    return x;
}

const std::string STRINGHE_VARIE = "<si><t>uno</t></si><si><t>due</t></si><si><t>tre</t></si>";
constexpr int RIGHE_VARIE = 30000;

void confronta_letture(const QString& percorso, const OpzioniLettura& opzioni, const char* caso,
                       bool tieni = false) {
    OpzioniLettura su_uno = opzioni;
    su_uno.piu_fili = false;
    const LetturaFoglio attesa = leggi_foglio_intero(percorso, su_uno);
    const LetturaFoglio letta = leggi_foglio_intero(percorso, opzioni, tieni);
    EXPECT_EQ(letta.errore, attesa.errore) << caso;
    ASSERT_EQ(letta.righe.size(), attesa.righe.size()) << caso;
    for (std::size_t i = 0; i < attesa.righe.size(); ++i) {
        ASSERT_EQ(letta.righe[i], attesa.righe[i]) << caso << ", riga data " << i;
    }
}

TEST(LetturaParallela, GliStessiValoriNelloStessoOrdine) {
    QTemporaryDir dir;
    const std::string righe = righe_varie(RIGHE_VARIE);
    ASSERT_GT(righe.size(), 8u << 20);
    const QString f =
        scrivi_pacchetto(dir.filePath("grande.xlsx"), libro_minimo(righe, STRINGHE_VARIE));
    confronta_letture(f, {}, "tutte le colonne");
    confronta_letture(f, {.colonne = colonne_indice({0, 1, 6}), .testi_condivisi = true},
                      "colonne scelte, testi condivisi");
    confronta_letture(f, {.testi_condivisi = true, .spazio_riga = 12}, "righe tenute", true);

    const LetturaFoglio l = leggi_foglio_intero(f, {.spazio_riga = 12});
    ASSERT_FALSE(l.errore) << *l.errore;
    // Rows 96 and 97: the second has no number and follows the first.
    EXPECT_EQ(l.righe[94].first, 96);
    EXPECT_EQ(l.righe[95].first, 97);
    EXPECT_EQ(l.righe[95].second[1], Valore(QStringLiteral("Prodotto 97 & co. <1>")));
    // Row 83 is missing and row 84 says its number; row 166 follows the missing 165.
    EXPECT_EQ(l.righe[81].first, 82);
    EXPECT_EQ(l.righe[82].first, 84);
    EXPECT_EQ(l.righe.back().first, RIGHE_VARIE);
}

TEST(LetturaParallela, FogliStraniODanneggiatiComeSuUnFilo) {
    QTemporaryDir dir;
    const std::string righe = righe_varie(RIGHE_VARIE);
    const std::size_t meta = righe.find("<row r=\"15001\"");
    ASSERT_NE(meta, std::string::npos);
    const auto con = [&](const std::string& nome, std::string nuove) {
        return scrivi_pacchetto(dir.filePath(QString::fromStdString(nome) + ".xlsx"),
                                libro_minimo(nuove, STRINGHE_VARIE));
    };
    const auto inserito = [&](const std::string& cosa) {
        std::string x = righe;
        x.insert(meta, cosa);
        return x;
    };
    // A comment holding what looks like a row's end, and character data: the sheet cannot be
    // cut there, and reads as a whole.
    confronta_letture(
        con("commento", inserito("<!-- </row> --><row r=\"15000\"><c><v>7</v></c></row>")), {},
        "commento");
    // Damage in the middle: the rows before it, then the same error.
    confronta_letture(con("riga_zero", inserito("<row r=\"0\"><c><v>1</v></c></row>")), {},
                      "numero di riga non valido");
    confronta_letture(
        con("cella_oltre", inserito("<row r=\"15000\"><c r=\"ZZZZ1\"><v>1</v></c></row>")), {},
        "colonna fuori dai limiti");
    // A row number beyond the sheet's limit reached by rows without their number.
    confronta_letture(
        con("senza_numero_oltre",
            inserito("<row r=\"1048576\"><c><v>1</v></c></row><row><c><v>2</v></c></row>")),
        {}, "riga oltre il limite senza numero");

    // A part cut short: no end of the rows' container.
    Parti p = libro_minimo(righe, STRINGHE_VARIE);
    for (auto& [nome, testo] : p) {
        if (nome == "xl/worksheets/sheet1.xml") {
            testo.resize(testo.size() * 2 / 3);
        }
    }
    confronta_letture(scrivi_pacchetto(dir.filePath("troncato.xlsx"), p), {}, "troncato");

    // Elements with a namespace prefix.
    Parti prefissi = libro_minimo("", STRINGHE_VARIE);
    for (auto& [nome, testo] : prefissi) {
        if (nome == "xl/worksheets/sheet1.xml") {
            // Every element gets the prefix, in one pass over the rows.
            std::string x;
            x.reserve(righe.size() * 5 / 4);
            for (std::size_t i = 0; i < righe.size(); ++i) {
                x += righe[i];
                if (righe[i] == '<') {
                    if (righe[i + 1] == '/') {
                        x += '/';
                        ++i;
                    }
                    x += "x:";
                }
            }
            testo = "<?xml version=\"1.0\"?><x:worksheet "
                    "xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                    "<x:sheetData>" +
                    x + "</x:sheetData></x:worksheet>";
        }
    }
    confronta_letture(scrivi_pacchetto(dir.filePath("prefissi.xlsx"), prefissi), {}, "prefissi");
}

TEST(LetturaParallela, UnaLetturaLasciataAMetaSiChiude) {
    QTemporaryDir dir;
    const QString f = scrivi_pacchetto(dir.filePath("grande.xlsx"),
                                       libro_minimo(righe_varie(RIGHE_VARIE), STRINGHE_VARIE));
    Libro wb = apri_libro(f, {ModoApertura::Flusso});
    for (int quante : {1, 3000}) {
        LettoreRighe righe = wb.foglio(0).righe();
        for (int i = 0; i < quante; ++i) {
            ASSERT_TRUE(righe.prossima());
        }
        // Some rows are missing: the row reached is numbered at least as far.
        EXPECT_GE(righe.numero(), quante);
    }
}

} // namespace
