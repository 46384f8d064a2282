/*
 * Prepares and tears down the folder, registries and configuration that the quality-check tests
 * share, and gives them short ways to write the workbook, run the check and look at the result.
 * The check leaves its outcome in the process-wide controlli_stato(), which is why it is reset
 * both before and after each test. The working path is set by usa_modalita, so that must run
 * before anything is written or read.
 */
#include "controlli_prova.h"

#include "core/fogli_cassa.h"

void ProvaControlliCassa::SetUp() {
    ripristina_stato_condiviso();
    ripristina_anagrafiche();
    controlli_stato() = StatoControlli{};
    pubblica_anagrafiche(negozio_editor());
    usa_modalita(USO_CASSA);
}

void ProvaControlliCassa::TearDown() {
    controlli_stato() = StatoControlli{};
    ripristina_anagrafiche();
    ripristina_stato_condiviso();
}

// Can be called again in a test to switch mode: it rewrites the configuration and points master at
// the other file name, but creates only the folder, not the workbook.
void ProvaControlliCassa::usa_modalita(const QString& uso) {
    aggiorna_config([&](Config& c) {
        c["cartella_master"] = a_json(radice.path());
        c["uso"] = a_json(uso);
    });
    QDir().mkpath(radice.filePath(QStringLiteral("Master")));
    master = radice.filePath(uso == USO_CASSA ? QStringLiteral("Master/Cassa.xlsx")
                                              : QStringLiteral("Master/Master.xlsx"));
}

void ProvaControlliCassa::scrivi_master(const std::vector<RigaValori>& righe) {
    scrivi_libro_editor(master, righe, true);
}

EsitoComposto ProvaControlliCassa::controlla() {
    return componi_esito(leggi_e_controlla());
}

// Returns copies in the order of the run's problem list, not in display order.
std::vector<ProblemaQualita> ProvaControlliCassa::del_tipo(const QString& tipo) const {
    std::vector<ProblemaQualita> scelti;
    for (const ProblemaQualita& p : controlli_stato().problemi) {
        if (p.tipo == tipo) {
            scelti.push_back(p);
        }
    }
    return scelti;
}

// Opens the file anew at each call, so it shows what was really saved. The sheet must exist, as
// the pointer is used unchecked.
Valore ProvaControlliCassa::cella(int riga, int colonna) const {
    Libro wb = apri_libro(master);
    return wb.cerca_foglio(QStringLiteral("Prodotti"))->valore(riga, colonna);
}

QStringList ProvaControlliCassa::backup() const {
    return QDir(radice.filePath(QStringLiteral("Backup"))).entryList(QDir::Files, QDir::Name);
}

RigaValori riga_controllo(const QString& id, const QString& desc, const QString& reparto,
                          const QString& categoria, const Valore& prezzo, const QString& barcode) {
    RigaValori r = riga_editor(id, desc, reparto, categoria, prezzo);
    if (!barcode.isEmpty()) {
        // Column constants count from 1, the cells of a row from 0.
        r[COL_BARCODE - 1] = Valore(barcode);
    }
    return r;
}

QString ean_controllo(int n) {
    const QString dodici = QStringLiteral("8001234567%1").arg(n, 2, 10, QLatin1Char('0'));
    int somma = 0;
    // Digits at even indexes weigh 1, the others 3. For n = 1 the twelve digits are 800123456701:
    // 20 + 17 × 3 = 71, so the check digit is 9.
    for (int i = 0; i < 12; ++i) {
        const int cifra = dodici.at(i).digitValue();
        somma += i % 2 == 0 ? cifra : cifra * 3;
    }
    // The outer remainder turns 10 into 0 when the sum is already a multiple of ten.
    return dodici + QString::number((10 - somma % 10) % 10);
}
