// The smart import as a shop uses it, offscreen with the program's own window and pages: a
// linked Cassa in Cloud folder (working workbook with its registry sheets, a snapshot of what
// the service holds), a supplier CSV and then a supplier PDF dropped on the home page, their
// new products and the changed price confirmed, and the export page that lists what was done.
// The PDF is read by the program's own reading child; only the ports, the clock and the data
// folder are stand-ins.

#include "gesti_prova.h"
#include "pagine_prova.h"

#include "cassa/feed_export.h"
#include "cassa/fotografia.h"
#include "cassa/registro_azioni.h"
#include "core/cartella_lavoro.h"
#include "core/cartelle.h"
#include "core/fogli_cassa.h"
#include "core/layout_master.h"
#include "core/lettura_sicura.h"
#include "core/prezzi_codici.h"
#include "core/salvataggi.h"
#include "pdf/lettura/lettura_isolata.h"
#include "pdf/lettura/lettura_listino.h"
#include "piattaforma/orologio.h"
#include "piattaforma/xlsx/libro.h"
#include "supporto/anagrafiche_prova.h"
#include "supporto/ean_di_prova.h"
#include "supporto/tabelle_di_prova.h"
#include "ui/componenti/pulsanti.h"
#include "ui/componenti/tabella.h"
#include "ui/dialoghi/assegna.h"
#include "ui/pagine/esporta.h"
#include "ui/pagine/home.h"
#include "ui/pagine/impostazioni_nuovi.h"
#include "ui/pagine/smart.h"
#include "ui/pagine/smart_tabelle.h"
#include "ui/tema/gestore_tema.h"

#include <QComboBox>
#include <QStackedWidget>

namespace {

const QString NUOVI = QStringLiteral("nuovi");
const QString PREZZI = QStringLiteral("prezzi");
const QString FINE = QStringLiteral("fine");
const QString MARCHIO = QStringLiteral("Molino Rossi");

// The shop's products: ID, description, base price, barcode.
struct ProdottoNegozio {
    QString id;
    QString desc;
    double prezzo;
    QString barcode;
};

QStringList titoli_modello(const QString& foglio) {
    const auto modello = intestazioni_template();
    const QStringList* titoli = modello.trova(foglio);
    return titoli != nullptr ? *titoli : QStringList{};
}

// The working workbook as the service exports it: `Prodotti` under the template's titles, codes
// as text, and the registry sheets of the test shop.
void scrivi_listino_lavoro(const QString& percorso, const std::vector<ProdottoNegozio>& prodotti) {
    Libro wb = nuovo_libro({FOGLIO_PRODOTTI});
    Foglio& p = *wb.cerca_foglio(FOGLIO_PRODOTTI);
    const QStringList titoli = titoli_modello(FOGLIO_PRODOTTI);
    for (int c = 0; c < titoli.size(); ++c) {
        p.imposta(1, c + 1, titoli.at(c));
    }
    int r = 2;
    for (const ProdottoNegozio& d : prodotti) {
        p.imposta(r, COL_ID, d.id);
        p.imposta(r, COL_DESCRIZIONE, d.desc);
        p.imposta(r, COL_REPARTO, QStringLiteral("AN22"));
        p.imposta(r, COL_PREZZO_BASE, d.prezzo);
        p.imposta_testo(r, COL_BARCODE, d.barcode);
        p.imposta(r, col_tag(1), MARCHIO);
        ++r;
    }
    const Anagrafiche negozio = negozio_prova();
    for (const QString& nome :
         {QStringLiteral("Aliquote IVA"), QStringLiteral("Categorie"), QStringLiteral("Reparti")}) {
        const FoglioAnagrafica* f = negozio.fogli.trova(nome);
        sostituisci_foglio_valori(wb, nome, f->colonne, f->righe);
    }
    ordina_fogli_cassa(wb);
    QDir().mkpath(QFileInfo(percorso).absolutePath());
    salva_libro(wb, percorso);
}

// The row of `Prodotti` whose description is `desc` (0 when none).
int riga_di(const Foglio& ws, const QString& desc) {
    for (int r = 2; r <= ws.ultima_riga(); ++r) {
        if (ws.valore(r, COL_DESCRIZIONE) == Valore(desc)) {
            return r;
        }
    }
    return 0;
}

} // namespace

class TestSmartIntero : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        prepara_modali();
        tema().imposta(QStringLiteral("chiaro"), 1.0);
    }

    void init() {
        orologio_ = std::make_unique<OrologioFisso>(QDateTime(QDate(2026, 3, 2), QTime(10, 0)));
        amb_ = std::make_unique<AmbientePagine>();
        amb_->collega(USO_CASSA, amb_->cartella.path());
        aggiorna_config([&](Config& c) {
            c["cartella_output"] =
                a_json(QDir(amb_->cartella.path()).filePath(CARTELLA_ESPORTAZIONI));
        });
        assicura_struttura_listino_generale();
        scrivi_listino_lavoro(percorso_listino_lavoro(), {{"1", "Olio extravergine", 7.5, olio_},
                                                          {"2", "Pasta di semola", 1.2, pasta_}});
        // At start-up: the registries from the workbook, and the snapshot taken when the user
        // stated that the workbook is what the service holds.
        carica_anagrafiche();
        QVERIFY(
            salva_fotografia_cassa(leggi_prodotti_export_cassa(percorso_listino_lavoro()).righe));

        // The PDF reader as the program binds it, with a memory of its own so that the child
        // really reads; the child is the program built alongside (its path comes from the
        // build), and the children started are counted.
        QVERIFY(QFileInfo(eseguibile_programma()).isExecutable());
        AmbienteLetturaIsolata lettura;
        lettura.operazioni = operazioni_lettura_pdf();
        lettura.cartella_memoria = memoria_.path();
        figli_ = std::make_shared<int>(0);
        lettura.comando = [figli = figli_](const QString& ingresso, const QString& uscita) {
            ++*figli;
            return comando_lavoratore(FLAG_LETTURA, {ingresso, uscita});
        };
        collega_lettore_isolato(lettore_isolato(std::move(lettura)));

        amb_->finestra->resize(1200, 860);
        QVERIFY(QTest::qWaitForWindowExposed(amb_->finestra.get(), ATTESA_MASSIMA_MS));
        amb_->finestra->ricarica_dati_master();
        QVERIFY(a_riposo());
        QVERIFY(amb_->finestra->vai(QStringLiteral("home")));
        home_ = qobject_cast<Dashboard*>(amb_->finestra->pagina(QStringLiteral("home")));
        smart_ = qobject_cast<PaginaSmart*>(amb_->finestra->pagina(QStringLiteral("smart")));
        esporta_ = qobject_cast<PaginaEsporta*>(amb_->finestra->pagina(QStringLiteral("esporta")));
        QVERIFY(home_ != nullptr && smart_ != nullptr && esporta_ != nullptr);
    }

    void cleanup() {
        QCOMPARE(annulla_attese_modali(), 0);
        QVERIFY(attendi_nessun_modale());
        QVERIFY(a_riposo());
        collega_lettore_isolato({});
        amb_.reset();
        orologio_.reset();
    }

    void csv_poi_pdf_fino_all_esportazione() {
        // ---- The supplier's CSV: two new products, a changed price, an equal one.
        const QString riso = con_cifra_controllo(QStringLiteral("800999990003"));
        const QString lenticchie = con_cifra_controllo(QStringLiteral("080999990006"));
        const QString csv =
            scrivi_file_test(QDir(arrivi_.path()).filePath(QStringLiteral("fornitore.csv")),
                             QStringLiteral("EAN;Descrizione;Prezzo\n%1;Olio extravergine;7,90\n"
                                            "%2;Pasta di semola;1,20\n%3;Riso carnaroli;3,10\n"
                                            "%4;Lenticchie rosse;2,15\n")
                                 .arg(olio_, pasta_, riso, lenticchie)
                                 .toUtf8());
        QVERIFY(rilascia_file(home_->contenuto, {csv}));
        QVERIFY(a_riposo());
        QCOMPARE(amb_->finestra->chiave_corrente(), QStringLiteral("smart"));
        QCOMPARE(smart_->logica.passo, NUOVI);
        QCOMPARE(smart_->nuovi->tabella->modello->rowCount(), 2);

        // One department and one category for all.
        imposta_per_tutti();
        orologio_->avanza_secondi(60);
        QTest::mouseClick(smart_->btn_conferma, Qt::LeftButton);
        QVERIFY(a_riposo());
        QCOMPARE(smart_->logica.passo, PREZZI);
        QCOMPARE(smart_->prezzi->tabella->modello->rowCount(), 1);
        QVERIFY(smart_->prezzi->box_uguali->isVisible());

        orologio_->avanza_secondi(60);
        QTest::mouseClick(smart_->btn_conferma, Qt::LeftButton);
        QVERIFY(a_riposo());
        QCOMPARE(smart_->logica.passo, FINE);
        QCOMPARE(smart_->pila->currentIndex(), PASSO_FINE);
        QVERIFY(smart_->btn_esporta->isVisible());

        // ---- Back home, then the supplier's PDF: two new products, one department each.
        QTest::mouseClick(smart_->btn_inizio, Qt::LeftButton);
        QCOMPARE(amb_->finestra->chiave_corrente(), QStringLiteral("home"));
        const QString farro = con_cifra_controllo(QStringLiteral("800999990004"));
        const QString orzo = con_cifra_controllo(QStringLiteral("800999990005"));
        PdfDiProva pdf;
        tabella_rigata_di_prova(pdf.pagina(), {30, 110, 300, 400, 480}, 60,
                                {{"Codice", "Descrizione", "EAN", "Prezzo"},
                                 {"0451", "Farro perlato", farro, "2,80"},
                                 {"0452", "Orzo mondo", orzo, "2,40"}});
        const QString percorso_pdf =
            pdf.salva(QDir(arrivi_.path()).filePath(QStringLiteral("listino aprile.pdf")));
        QVERIFY(rilascia_file(home_->contenuto, {percorso_pdf}));
        QVERIFY(a_riposo());
        QCOMPARE(amb_->finestra->chiave_corrente(), QStringLiteral("smart"));
        QCOMPARE(smart_->lbl_file->text(), QStringLiteral("listino aprile.pdf"));
        QCOMPARE(smart_->logica.passo, NUOVI);
        QCOMPARE(smart_->logica.passi, QStringList{NUOVI});
        QCOMPARE(smart_->nuovi->tabella->modello->rowCount(), 2);

        // The department asked product by product.
        imposta_per_tutti();
        clicca(smart_->impostazioni->seg_reparto, QStringLiteral("Imposta per ogni prodotto"));
        auto schede = std::make_shared<QStringList>();
        assegna_reparti(
            {QStringLiteral("AN22 · Alimentari 22%"), QStringLiteral("AN1 · Alimentari ridotta")},
            schede);
        orologio_->avanza_secondi(60);
        QTest::mouseClick(smart_->btn_conferma, Qt::LeftButton);
        QVERIFY(a_riposo());
        QCOMPARE(*schede, (QStringList{"Farro perlato", "Orzo mondo"}));
        // Read once, by a child; its reading is remembered.
        QCOMPARE(*figli_, 1);
        QCOMPARE(QDir(memoria_.path()).entryList(QDir::Files).size(), 1);
        QCOMPARE(smart_->logica.passo, FINE);
        // Nothing went wrong along the way: no box at all.
        const auto& eventi = amb_->porte->messaggi().eventi;
        QVERIFY2(eventi.empty(), eventi.empty() ? "" : qPrintable(eventi.front().messaggio));

        // ---- What the working workbook holds.
        Libro wb = apri_libro(percorso_listino_lavoro());
        const Foglio* ws = wb.cerca_foglio(FOGLIO_PRODOTTI);
        QVERIFY(ws != nullptr);
        QCOMPARE(ws->ultima_riga(), 7);
        QCOMPARE(prezzo_a_numero(ws->valore(riga_di(*ws, "Olio extravergine"), COL_PREZZO_BASE)),
                 std::optional<double>(7.9));
        QCOMPARE(prezzo_a_numero(ws->valore(riga_di(*ws, "Pasta di semola"), COL_PREZZO_BASE)),
                 std::optional<double>(1.2));
        const struct {
            QString desc;
            double prezzo;
            QString barcode;
            QString codforn;
            QString reparto;
        } nuovi[] = {{"Riso carnaroli", 3.1, riso, {}, "AN22"},
                     {"Lenticchie rosse", 2.15, lenticchie, {}, "AN22"},
                     {"Farro perlato", 2.8, farro, "0451", "AN22"},
                     {"Orzo mondo", 2.4, orzo, "0452", "AN1"}};
        for (const auto& n : nuovi) {
            const int r = riga_di(*ws, n.desc);
            QVERIFY2(r > 0, qPrintable(n.desc));
            QCOMPARE(prezzo_a_numero(ws->valore(r, COL_PREZZO_BASE)),
                     std::optional<double>(n.prezzo));
            QCOMPARE(ws->valore(r, COL_REPARTO), Valore(n.reparto));
            QCOMPARE(ws->valore(r, COL_CATEGORIA), Valore(QStringLiteral("AN")));
            QCOMPARE(ws->valore(r, col_tag(1)), Valore(MARCHIO));
            // Codes are text cells: a leading zero or thirteen digits never become a number.
            QCOMPARE(ws->valore(r, COL_BARCODE), Valore(n.barcode));
            QCOMPARE(ws->valore(r, COL_CODICE_FORNITORE),
                     n.codforn.isEmpty() ? Valore() : Valore(n.codforn));
        }

        // One dated backup per write, each the workbook as that write found it.
        const QStringList backup =
            QDir(cartella_backup_listino()).entryList(QDir::Files, QDir::Name);
        QCOMPARE(backup,
                 (QStringList{"Cassa_2026-03-02_100100.xlsx", "Cassa_2026-03-02_100200.xlsx",
                              "Cassa_2026-03-02_100300.xlsx"}));
        const struct {
            size_t prodotti;
            double olio;
        } prima_di[] = {{2, 7.5}, {4, 7.5}, {4, 7.9}};
        for (int i = 0; i < backup.size(); ++i) {
            const auto righe =
                leggi_prodotti_export_cassa(QDir(cartella_backup_listino()).filePath(backup[i]))
                    .righe;
            QCOMPARE(righe.size(), prima_di[i].prodotti);
            QCOMPARE(prezzo_a_numero(righe.at(0).at(COL_PREZZO_BASE - 1)),
                     std::optional<double>(prima_di[i].olio));
        }

        // The log, newest first.
        const std::vector<Azione> log = carica_registro_azioni();
        QCOMPARE(log.size(), size_t(3));
        QCOMPARE(log[0].tipo, QStringLiteral("aggiunti"));
        QCOMPARE(log[0].dettaglio, QStringLiteral("da listino aprile.pdf"));
        QCOMPARE(log[0].voci.size(), size_t(2));
        QCOMPARE(log[1].tipo, QStringLiteral("prezzi"));
        QCOMPARE(log[1].voci.size(), size_t(1));
        QCOMPARE(log[2].tipo, QStringLiteral("aggiunti"));
        QCOMPARE(log[2].dettaglio, QStringLiteral("da fornitore.csv"));
        QCOMPARE(log[2].voci.size(), size_t(2));

        // ---- "Esporta per Cassa in Cloud" lists them.
        QTest::mouseClick(smart_->btn_esporta, Qt::LeftButton);
        QCOMPARE(amb_->finestra->chiave_corrente(), QStringLiteral("esporta"));
        QVERIFY(a_riposo());
        QStringList elencate;
        for (const VoceDaEsportare* v : esporta_->voci_feed) {
            elencate << v->titolo->text();
        }
        QCOMPARE(elencate, (QStringList{log[0].titolo, log[1].titolo, log[2].titolo}));
        QVERIFY(esporta_->lbl_feed_vuoto->isHidden());
    }

private:
    // Waits until the window's jobs and the reads queued after them are over.
    bool a_riposo() {
        return attendi_che(
            [this] {
                return !amb_->finestra->lavori->occupato() && !amb_->finestra->lettura_in_coda();
            },
            "the window's background jobs and the reads queued after them to end");
    }

    // The settings panel: a supplier; the department, the category and the Tag 1 value set
    // for all.
    void imposta_per_tutti() {
        SchedaImpostazioniNuovi* s = smart_->impostazioni;
        s->menu_fornitore->setEditText(QStringLiteral("Molino Rossi"));
        clicca(s->seg_reparto, QStringLiteral("Imposta per tutti"));
        scegli(s->menu_reparto, QStringLiteral("AN22 · Alimentari 22%"));
        clicca(s->seg_categoria, QStringLiteral("Imposta per tutti"));
        scegli(s->menu_categoria, QStringLiteral("AN · Alimentari"));
        clicca(s->seg_marchio, QStringLiteral("Imposta per tutti"));
        scegli(s->menu_marchio, MARCHIO);
    }

    // Answers the assignment dialog: the department `reparti[i]` for its i-th card; the product
    // of each card shown is kept in `viste`.
    static void assegna_reparti(QStringList reparti, std::shared_ptr<QStringList> viste) {
        quando_modale([reparti = std::move(reparti), viste](QWidget* modale) {
            auto* dialogo = qobject_cast<DialogoAssegna*>(modale);
            QVERIFY(dialogo != nullptr);
            for (const QString& reparto : reparti) {
                const int scheda = dialogo->logica.i;
                *viste << dialogo->valori.at("desc")->text();
                // Filling a missing field moves on by itself; a card that starts from the
                // previous card's choice waits for the confirm button.
                dialogo->menu.at(CAMPO_REPARTO)->setCurrentText(reparto);
                if (dialogo->isVisible() && dialogo->logica.i == scheda) {
                    dialogo->avanti();
                }
            }
        });
    }

    const QString olio_ = con_cifra_controllo(QStringLiteral("800123450001"));
    const QString pasta_ = con_cifra_controllo(QStringLiteral("800123450002"));
    std::unique_ptr<OrologioFisso> orologio_;
    std::unique_ptr<AmbientePagine> amb_;
    QTemporaryDir memoria_;
    std::shared_ptr<int> figli_;
    QTemporaryDir arrivi_;
    Dashboard* home_ = nullptr;
    PaginaSmart* smart_ = nullptr;
    PaginaEsporta* esporta_ = nullptr;
};

QTEST_MAIN(TestSmartIntero)
#include "test_smart_intero.moc"
