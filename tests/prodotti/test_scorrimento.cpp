/*
 * Checks the correction of price-list problems card by card, from detection to the written
 * workbook. The fixture writes products with known defects and runs controlla(), after which
 * schede_scorrimento groups the problems into cards. decisione_scheda turns a card plus typed text
 * or a menu value into a decision, and applica_decisioni_scorrimento writes a list of decisions
 * together. A test that rewrites the workbook has to run controlla() again before asking for
 * cards. Outcomes are read from cells, the action log, the recorded messages and the number of
 * products remembered as regular.
 */
#include "cassa/registro_azioni.h"
#include "controlli_prova.h"
#include "core/fogli_cassa.h"
#include "prodotti/scorrimento.h"
#include "supporto/stampa_qt.h"

#include <QFile>

namespace {

// Products P1 to P8 occupy sheet rows 2 to 9, so cella(5, ...) reads P4 and cella(8, ...) reads
// P7.
class Scorrimento : public ProvaControlliCassa {
protected:
    void SetUp() override {
        // The base set-up must come first: scrivi_master and controlla below rely on the
        // environment it prepares.
        ProvaControlliCassa::SetUp();
        // P1..P3 share a description; P4 holds the code of P5 twice; P6 has no barcode and a
        // promo equal to its price; P7 an unknown department; P8 an uncertain wording.
        RigaValori p4 = riga_controllo("P4", "Latte", "AN22", "AN", Valore(1.2), ean_controllo(4));
        p4[COL_BARCODE_2 - 1] = Valore(ean_controllo(4));
        RigaValori p6 = riga_controllo("P6", "Miele", "AN22", "AN", Valore(6.0));
        p6[COL_PREZZO_2 - 1] = Valore(6.0);
        // A lone dash counts as no barcode, so P6 is still reported as missing one although its
        // second slot is not blank.
        p6[COL_BARCODE_2 - 1] = Valore("-");
        scrivi_master({
            riga_controllo("P1", "Pasta  corta", "AN22", "AN", Valore(1.0), ean_controllo(1)),
            riga_controllo("P2", "pasta corta", "AN22", "AN", Valore(1.1), ean_controllo(2)),
            riga_controllo("P3", " Pasta corta", "AN22", "AN", Valore(1.3), ean_controllo(3)),
            p4,
            riga_controllo("P5", "Latte intero", "AN22", "AN", Valore(1.4), ean_controllo(4)),
            p6,
            riga_controllo("P7", "Uova", "ZZ9", "", Valore(2.5), "12345"),
            riga_controllo("P8", "Scatola espositore vuoto", "AN22", "AN", Valore(9.0),
                           ean_controllo(8)),
        });
        controlla();
    }

    // Returns a copy, because the list of cards is a local that disappears with the call. A
    // missing card throws, so a test cannot go on with an empty one.
    SchedaScorrimento scheda(const QString& tipo, std::size_t i = 0) {
        const std::vector<SchedaScorrimento> schede = schede_scorrimento(tipo);
        if (i >= schede.size()) {
            throw std::logic_error("scheda assente");
        }
        return schede[i];
    }
};

// The numbers count cards, not products: P1, P2 and P3 share one description card, and the code
// held by P4 twice and P5 gives one barcode card.
TEST_F(Scorrimento, VociOfferte) {
    EXPECT_EQ(voci_scorrimento(),
              (std::vector<VoceCorrezione>{{"barcode_mancante", "Barcode mancante", 1},
                                           {"barcode_non_valido", "Barcode non valido", 1},
                                           {"reparto", "Reparto inesistente", 1},
                                           {"descrizione_doppia", "Descrizioni uguali", 1},
                                           {"barcode_duplicato", "Barcode duplicato", 1},
                                           {"espositore", "Espositore da decidere", 1},
                                           {"promo", "Promo non valida", 1}}));
    // The uncertain wording is not an automatic fix; no kind without problems is offered.
    EXPECT_TRUE(voci_massive().empty());
    // An unknown kind yields an empty list, not an error.
    EXPECT_TRUE(schede_scorrimento("sconosciuto").empty());
    // A scope of chosen problems only.
    const std::vector<VoceCorrezione> scelte = voci_scorrimento(del_tipo("Promo non valida"));
    EXPECT_EQ(scelte, (std::vector<VoceCorrezione>{{"promo", "Promo non valida", 1}}));
}

// ci_sono_voci_scorrimento answers yes or no without listing, so it has to agree with
// voci_scorrimento for whatever scope is given.
TEST_F(Scorrimento, CiSonoVociComeLeVociIntere) {
    // Pairs need two members of a scope; one kind of a card per product needs one problem.
    std::vector<ProblemaQualita> una_doppia = del_tipo("Descrizione doppia");
    // One of the description problems alone has no partner within the scope, so no card can be
    // formed from it.
    una_doppia.resize(1);
    // An absent scope means all problems, while an empty list means none chosen; the first and
    // last rows keep the two apart.
    const std::vector<std::pair<SceltaProblemi, bool>> casi{
        {std::nullopt, true},
        {del_tipo("Descrizione doppia"), true},
        {una_doppia, false},
        {del_tipo("Espositore nella descrizione"), true},
        {del_tipo("Reparto inesistente"), true},
        {std::vector<ProblemaQualita>{}, false},
    };
    for (const auto& [ambito, atteso] : casi) {
        EXPECT_EQ(ci_sono_voci_scorrimento(ambito), atteso);
        EXPECT_EQ(ci_sono_voci_scorrimento(ambito), !voci_scorrimento(ambito).empty());
    }
}

TEST_F(Scorrimento, CorrezioniAutomaticheContateConIProdotti) {
    // Replaces the fixture's workbook. P1 gives two automatic fixes, the display wording and a
    // category "C" that does not match department AN22; P2's curly quotes give the third.
    scrivi_master({
        riga_controllo("P1", "Caramelle expo 24", "AN22", "C", Valore(1.0), ean_controllo(1)),
        riga_controllo("P2", "Olio “extra”", "AN22", "AN", Valore(1.1), ean_controllo(2)),
    });
    controlla();
    EXPECT_EQ(voci_massive(),
              (std::vector<VoceCorrezione>{{"espositore", "Correggi dicitura Espositore", 1},
                                           {"caratteri", "Elimina caratteri Non Stampabili", 1},
                                           {"categoria", "Allinea la categoria al reparto", 1}}));
    // A product with a sure proposal gets no card to decide.
    EXPECT_TRUE(schede_scorrimento("espositore").empty());
}

TEST_F(Scorrimento, SchedeDeiProdottiInConflitto) {
    // Three equal descriptions (case and blanks aside): one card, three members.
    const SchedaScorrimento doppie = scheda("descrizione_doppia");
    EXPECT_EQ(doppie.campo, "coppia");
    ASSERT_EQ(doppie.prodotti.size(), 3u);
    const std::vector<VoceMenuScheda> menu = voci_menu_scheda(doppie);
    // One entry for leaving things as they are plus one for each of the three members, so index 2
    // is P2.
    ASSERT_EQ(menu.size(), 4u);
    EXPECT_EQ(menu[0], (VoceMenuScheda{"Non cambiare", ""}));
    EXPECT_EQ(menu[1].testo, "Segna da eliminare P1 — Pasta  corta");
    // Blanks are ignored when comparing descriptions but kept in the label, hence the two spaces
    // before "Pasta".
    EXPECT_EQ(menu[3].testo, "Segna da eliminare P3 —  Pasta corta");
    EXPECT_EQ(etichetta_campo_scheda(doppie), "Che cosa faccio");
    const EsitoDecisione elimina = decisione_scheda(doppie, {}, menu[2].valore);
    ASSERT_TRUE(elimina.decisione);
    EXPECT_EQ(elimina.decisione->op, "elimina");
    EXPECT_EQ(elimina.decisione->rec->id, "P2");
    // valore_menu_decisione is the inverse of decisione_scheda: the decision leads back to the
    // menu value it came from.
    EXPECT_EQ(valore_menu_decisione(doppie, *elimina.decisione), menu[2].valore);
    // An empty menu value is the "Non cambiare" entry and produces no decision.
    EXPECT_FALSE(decisione_scheda(doppie, {}, {}).decisione);

    // One code in two slots of P4: two members, each clearing its own slot.
    const SchedaScorrimento barcode = scheda("barcode_duplicato");
    EXPECT_EQ(barcode.barcode_doppio, ean_controllo(4));
    ASSERT_EQ(barcode.prodotti.size(), 3u);
    EXPECT_EQ(barcode.prodotti[0].id, "P4");
    EXPECT_EQ(barcode.prodotti[0].slot, COL_BARCODE);
    EXPECT_EQ(barcode.prodotti[1].id, "P4");
    EXPECT_EQ(barcode.prodotti[1].slot, COL_BARCODE_2);
    EXPECT_EQ(barcode.prodotti[2].id, "P5");
    QStringList testi;
    for (const VoceMenuScheda& v : voci_menu_scheda(barcode)) {
        testi << v.testo;
    }
    // Two entries per member plus the first one: 1 + 3 x 2 = 7. Entries 2 and 4 read the same,
    // since P4 is listed once per slot; their valore tells them apart.
    EXPECT_EQ(testi, QStringList({"Non cambiare", "Segna da eliminare P4 — Latte",
                                  "Togli il barcode da P4", "Segna da eliminare P4 — Latte",
                                  "Togli il barcode da P4", "Segna da eliminare P5 — Latte intero",
                                  "Togli il barcode da P5"}));
    // Entry 4 removes the code from P4's second slot.
    const EsitoDecisione togli = decisione_scheda(barcode, {}, voci_menu_scheda(barcode)[4].valore);
    ASSERT_TRUE(togli.decisione);
    EXPECT_EQ(togli.decisione->op, "togli_barcode");
    EXPECT_EQ(togli.decisione->slot, COL_BARCODE_2);
    EXPECT_EQ(togli.decisione->barcode, ean_controllo(4));
    EXPECT_EQ(valore_menu_decisione(barcode, *togli.decisione),
              voci_menu_scheda(barcode)[4].valore);

    porte.messaggi().risposte = {};
    // The false argument says that the editor holds no pending edits.
    EXPECT_TRUE(applica_decisioni_scorrimento({*togli.decisione}, false));
    // Row 5 is P4. The first slot keeps the code and the second is emptied, so the decision acts
    // on its own slot and not on each cell with that code.
    EXPECT_EQ(cella(5, COL_BARCODE), Valore(ean_controllo(4)));
    EXPECT_EQ(cella(5, COL_BARCODE_2), Valore());
}

// Cards about a single product: rec names the product, and colonna the cell that typed input will
// go to.
TEST_F(Scorrimento, SchedeDiUnProdotto) {
    const SchedaScorrimento mancante = scheda("barcode_mancante");
    EXPECT_EQ(mancante.rec->id, "P6");
    EXPECT_EQ(mancante.colonna, COL_BARCODE);
    // Prices on a card are ready for display, with a decimal comma and two digits.
    EXPECT_EQ(mancante.prodotti.at(0).prezzo, "6,00");
    EXPECT_EQ(mancante.prodotti.at(0).promo, "6,00");
    EXPECT_EQ(mancante.prodotti.at(0).barcode, "-");
    EXPECT_EQ(segnaposto_scheda(mancante), "Scrivi il codice");

    const SchedaScorrimento non_valido = scheda("barcode_non_valido");
    EXPECT_EQ(non_valido.rec->id, "P7");
    EXPECT_EQ(non_valido.colonna, COL_BARCODE);
    EXPECT_EQ(non_valido.valore, "12345");
    // Surrounding blanks are not counted, so " 12345 " is five digits. The notice is advice: the
    // same text still produces a decision below.
    EXPECT_EQ(avviso_barcode(non_valido, " 12345 "),
              "lunghezza insolita (5 cifre). Puoi salvarlo lo stesso.");
    EXPECT_EQ(avviso_barcode(non_valido, ean_controllo(9)), "");
    // Text is checked as a barcode on barcode cards; on a promo card the same digits raise no
    // notice.
    EXPECT_EQ(avviso_barcode(scheda("promo"), "12345"), "");
    const EsitoDecisione tenuto = decisione_scheda(non_valido, " 12345 ", {});
    ASSERT_TRUE(tenuto.decisione);
    // The stored value is trimmed, and the true after it marks it as text, so a code is not
    // written as a number.
    EXPECT_EQ(*tenuto.decisione,
              (DecisioneScorrimento{
                  "cella", non_valido.rec, COL_BARCODE, Valore("12345"), true, {}, 0, {}, {}}));

    const SchedaScorrimento incerto = scheda("espositore");
    EXPECT_EQ(incerto.prima, "Scatola espositore vuoto");
    EXPECT_EQ(incerto.dopo, "Scatola vuoto");
    // Here the neutral entry has the value "lascia" instead of an empty one, and it still yields
    // no decision.
    EXPECT_EQ(voci_menu_scheda(incerto),
              (std::vector<VoceMenuScheda>{{"Lascia così", "lascia"}, {"Correggi", "correggi"}}));
    EXPECT_FALSE(decisione_scheda(incerto, {}, "lascia").decisione);
    EXPECT_EQ(decisione_scheda(incerto, {}, "correggi").decisione->op, "espositore");

    const SchedaScorrimento reparto = scheda("reparto");
    EXPECT_EQ(reparto.rec->id, "P7");
    const std::vector<VoceMenuScheda> reparti = voci_menu_scheda(reparto);
    // A "Scegli..." entry with an empty value, then one entry for each of the two departments.
    ASSERT_EQ(reparti.size(), 3u);
    EXPECT_EQ(reparti[0], (VoceMenuScheda{"Scegli...", ""}));
    EXPECT_EQ(reparti[1], (VoceMenuScheda{"AN22 · Alimentari 22%", "AN22"}));
}

TEST_F(Scorrimento, RegoleDegliInput) {
    SchedaScorrimento promo = scheda("promo");
    // The remaining input kinds are made by copying P6's promo card and changing its fields, so
    // they share its product and its price of 6,00.
    SchedaScorrimento prezzo = promo;
    prezzo.campo = "prezzo";
    prezzo.tipo = "prezzo";
    SchedaScorrimento descrizione = promo;
    descrizione.campo = "descrizione";
    // campo stays "prezzo" and tipo alone changes, which is enough to alter the label.
    SchedaScorrimento costo = prezzo;
    costo.tipo = "costo";
    EXPECT_EQ(etichetta_campo_scheda(prezzo), "Prezzo");
    EXPECT_EQ(etichetta_campo_scheda(costo), "Nuovo prezzo");
    EXPECT_EQ(segnaposto_scheda(promo), "Inferiore al prezzo");
    // An empty errore means that a decision is expected; otherwise valore and colonna are
    // placeholders and are not compared.
    struct Caso {
        const SchedaScorrimento* scheda;
        QString testo;
        QString errore;
        Valore valore;
        int colonna;
    };
    // A promo must be strictly below the price of 6: "6" is refused, "5,99" passes. A base price
    // of 0 is valid, while blank input counts as missing. A description needs at least two
    // characters after trimming, so " A " is refused and " Ab " is stored as "Ab".
    const std::vector<Caso> casi{
        {&promo, "6", "Il prezzo promo deve essere inferiore al prezzo.", {}, 0},
        {&promo, "6,50", "Il prezzo promo deve essere inferiore al prezzo.", {}, 0},
        {&promo, "5,99", "", Valore(5.99), COL_PREZZO_2},
        {&promo, "", "Scrivi il prezzo oppure premi Salta.", {}, 0},
        {&prezzo, "0", "", Valore(0.0), COL_PREZZO_BASE},
        {&prezzo, "abc", "'abc' non è un importo valido.", {}, 0},
        {&prezzo, "  ", "Scrivi il prezzo oppure premi Salta.", {}, 0},
        {&descrizione, " A ", "Scrivi la descrizione oppure premi Salta.", {}, 0},
        // One character outside the basic plane is two UTF-16 units, still one character.
        {&descrizione, "🍕", "Scrivi la descrizione oppure premi Salta.", {}, 0},
        {&descrizione, " 🍕 ", "Scrivi la descrizione oppure premi Salta.", {}, 0},
        {&descrizione, "🍕🍕", "", Valore("🍕🍕"), COL_DESCRIZIONE},
        {&descrizione, " Ab ", "", Valore("Ab"), COL_DESCRIZIONE},
    };
    for (const Caso& c : casi) {
        const EsitoDecisione e = decisione_scheda(*c.scheda, c.testo, {});
        EXPECT_EQ(e.errore, c.errore) << c.testo.toStdString();
        if (c.errore.isEmpty()) {
            ASSERT_TRUE(e.decisione) << c.testo.toStdString();
            EXPECT_EQ(e.decisione->colonna, c.colonna);
            EXPECT_EQ(e.decisione->valore, c.valore);
            // Among these cases the description alone is stored as text; the prices are numbers.
            EXPECT_EQ(e.decisione->testo, c.colonna == COL_DESCRIZIONE);
        } else {
            EXPECT_FALSE(e.decisione) << c.testo.toStdString();
        }
    }
    EXPECT_EQ(testo_decisione(*decisione_scheda(promo, "5,5", {}).decisione), "5,50");
    // The empty choice is an error on a department card, whereas on a conflict card it simply
    // means no change.
    EXPECT_EQ(decisione_scheda(scheda("reparto"), {}, {}).errore,
              "Scegli un reparto oppure premi Salta.");
    // Numeric text with a decimal point is formatted like a number; other text and an empty value
    // give an empty string.
    EXPECT_EQ(euro(Valore("12.5")), "12,50");
    EXPECT_EQ(euro(Valore("abc")), "");
    EXPECT_EQ(euro(Valore()), "");
}

TEST_F(Scorrimento, DecisioniScritteInUnaVolta) {
    const SchedaScorrimento reparto = scheda("reparto");
    const SchedaScorrimento promo = scheda("promo");
    const SchedaScorrimento incerto = scheda("espositore");
    const SchedaScorrimento barcode = scheda("barcode_duplicato");
    // Five decisions in one call: three that change cells, one whose expected barcode no longer
    // matches, and one that marks a product as regular through the final list, with no record of
    // its own.
    std::vector<DecisioneScorrimento> decisioni{
        *decisione_scheda(reparto, {}, "AN22").decisione,
        *decisione_scheda(promo, "4,5", {}).decisione,
        *decisione_scheda(incerto, {}, "correggi").decisione,
        // P5's slot no longer holds the code by the time it is written: skipped.
        DecisioneScorrimento{"togli_barcode",
                             barcode.prodotti[2].rec,
                             0,
                             {},
                             false,
                             {},
                             COL_BARCODE,
                             "0000000000000",
                             {}},
        DecisioneScorrimento{
            "regolare", nullptr, 0, {}, false, {}, 0, {}, {barcode.prodotti[0].rec}},
    };
    // Choosing a department also brings its category into the decision, so both cells are written
    // together.
    EXPECT_EQ(decisioni[0].categoria, QString("AN"));
    porte.messaggi().risposte = {};
    EXPECT_TRUE(applica_decisioni_scorrimento(decisioni, false));
    // One message sums up the whole batch. The skipped barcode removal is not among the 3
    // corrections, and the regular product is counted apart.
    EXPECT_EQ(porte.messaggi().eventi,
              (std::vector<EventoRegistro>{
                  {"showinfo", "Fatto",
                   "3 correzioni salvate. 1 prodotto segnato come regolare. Rilancio il "
                   "controllo.\nPer portarli in Cassa in Cloud usa «Esporta per Cassa in "
                   "Cloud»."}}));
    EXPECT_EQ(cella(8, COL_REPARTO), Valore("AN22"));
    EXPECT_EQ(cella(8, COL_CATEGORIA), Valore("AN"));
    EXPECT_EQ(cella(7, COL_PREZZO_2), Valore(4.5));
    EXPECT_EQ(cella(9, COL_DESCRIZIONE), Valore("Scatola vuoto"));
    // Row 6 is P5: its code stays because the cell does not hold the barcode named in the
    // decision.
    EXPECT_EQ(cella(6, COL_BARCODE), Valore(ean_controllo(4)));
    const std::vector<Azione> azioni = carica_registro_azioni();
    ASSERT_EQ(azioni.size(), 1u);
    EXPECT_EQ(azioni[0].titolo, "3 correzioni a scorrimento");
    EXPECT_EQ(azioni[0].tipo, "scorrimento");
    // Columns 13 and 14 are the department and the category; the latter was empty, and it is
    // logged so that both old values are known.
    EXPECT_EQ(azioni[0].voci.at(0).prima,
              (std::vector<std::pair<QString, Valore>>{{"13", Valore("ZZ9")}, {"14", Valore()}}));
    EXPECT_EQ(quanti_prodotti_regolari(master), 1);

    // A department without a category changes column 13 only.
    DecisioneScorrimento senza_categoria;
    senza_categoria.op = "reparto";
    senza_categoria.rec = reparto.rec;
    senza_categoria.valore = Valore("ZZ1");
    EXPECT_TRUE(applica_decisioni_scorrimento({senza_categoria}, false));
    EXPECT_EQ(cella(8, COL_REPARTO), Valore("ZZ1"));
    // With no category in the decision the cell keeps "AN" from the first batch instead of being
    // cleared.
    EXPECT_EQ(cella(8, COL_CATEGORIA), Valore("AN"));
    // The newest action is at index 0. Its old value is AN22, written by the first batch, although
    // the cell held ZZ9 when the card was taken.
    EXPECT_EQ(carica_registro_azioni().at(0).voci.at(0).prima,
              (std::vector<std::pair<QString, Valore>>{{"13", Valore("AN22")}}));
}

// Marking products as regular is remembered outside the workbook, so its bytes stay the same and
// no backup is made.
TEST_F(Scorrimento, SoloRegolariNienteScritto) {
    const QByteArray prima = leggi_file_test(master);
    std::vector<DecisioneScorrimento> decisioni;
    for (const QString& tipo :
         {QStringLiteral("promo"), QStringLiteral("reparto"), QStringLiteral("barcode_mancante")}) {
        DecisioneScorrimento d;
        d.op = "regolare";
        // Here the product is given through rec, not through the list used in the previous test;
        // both forms are accepted.
        d.rec = scheda(tipo).rec;
        decisioni.push_back(d);
    }
    EXPECT_TRUE(applica_decisioni_scorrimento(decisioni, false));
    EXPECT_EQ(leggi_file_test(master), prima);
    EXPECT_TRUE(backup().isEmpty());
    // P6 twice (promo and barcode) counts once.
    EXPECT_EQ(porte.messaggi().eventi.back().messaggio,
              "2 prodotti segnati come regolare. Rilancio il controllo.\nPer portarli in Cassa "
              "in Cloud usa «Esporta per Cassa in Cloud».");
}

TEST_F(Scorrimento, RifiutiEFallimenti) {
    const DecisioneScorrimento d = *decisione_scheda(scheda("promo"), "4", {}).decisione;
    // Pending edits: the decisions are dropped.
    EXPECT_FALSE(applica_decisioni_scorrimento({d}, true));
    EXPECT_EQ(porte.messaggi().eventi.back().titolo, "Salva prima");
    // Nothing decided: no message.
    porte.messaggi().eventi.clear();
    EXPECT_FALSE(applica_decisioni_scorrimento({}, false));
    EXPECT_TRUE(porte.messaggi().eventi.empty());
    // A decision that changes nothing.
    DecisioneScorrimento nulla = d;
    // An unknown operation changes no cell, so the call returns false with a message, unlike the
    // empty list, which stays silent.
    nulla.op = "sconosciuta";
    EXPECT_FALSE(applica_decisioni_scorrimento({nulla}, false));
    EXPECT_EQ(porte.messaggi().eventi.back(),
              (EventoRegistro{"showinfo", "Niente da salvare",
                              "Nessuna scheda ha cambiato il listino."}));
    // A failed write remembers no product as regular.
    QFile::remove(master);
    DecisioneScorrimento regolare;
    regolare.op = "regolare";
    regolare.rec = d.rec;
    // The price change and the regular mark travel together: since the workbook is gone the write
    // fails, and the mark must not be kept either.
    EXPECT_FALSE(applica_decisioni_scorrimento({d, regolare}, false));
    EXPECT_EQ(porte.messaggi().eventi.back(),
              (EventoRegistro{"showerror", "Errore", "Cassa.xlsx non trovato."}));
    EXPECT_EQ(quanti_prodotti_regolari(master), 0);
}

} // namespace
