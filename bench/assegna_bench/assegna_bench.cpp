// assegna_bench N M
//
// "Assegna a ogni prodotto", shown on the offscreen platform, on N smart-import cards that ask
// department, category and Tag 1 value, with 200 departments in 20 categories and M Tag 1 values
// in the master-data index. Card 1 is filled through its menus (which moves on by itself), then
// Enter confirms each card until "Fine" closes the dialog; every pending event (layout, repaint)
// is processed after each step. The same run with 10 Tag 1 values gives the base time.
//
// Prints: schede=N marchi=M secondi=S secondi_base=B

#include "core/cartelle.h"
#include "core/fogli_cassa.h"
#include "core/impostazioni.h"
#include "ui/dialoghi/assegna.h"
#include "ui/tema/gestore_tema.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstdlib>

namespace {

FoglioAnagrafica foglio(const QStringList& colonne, const std::vector<std::vector<Valore>>& righe) {
    FoglioAnagrafica f;
    f.colonne = colonne;
    for (const auto& valori : righe) {
        RigaAnagrafica r;
        for (int i = 0; i < colonne.size() && i < static_cast<int>(valori.size()); ++i) {
            r.imposta(colonne.at(i), valori[static_cast<std::size_t>(i)]);
        }
        f.righe.push_back(std::move(r));
    }
    return f;
}

// 20 categories "KA" … "KT", each with 10 departments ("KA1" … "KA10") over four VAT rows.
Anagrafiche registri() {
    Anagrafiche a;
    a.fogli.imposta("Aliquote IVA",
                    foglio({"ID", "Descrizione", "Tasso %"}, {{"v4", "Minima", 4},
                                                              {"v5", "Speciale", 5},
                                                              {"v10", "Ridotta", 10},
                                                              {"v22", "Ordinaria", 22}}));
    std::vector<std::vector<Valore>> categorie;
    std::vector<std::vector<Valore>> reparti;
    const char* const aliquote[] = {"v4", "v5", "v10", "v22"};
    for (int c = 0; c < 20; ++c) {
        const QString codice = QStringLiteral("K") + QChar(u'A' + c);
        categorie.push_back({codice, QStringLiteral("Categoria %1").arg(c + 1)});
        for (int r = 1; r <= 10; ++r) {
            reparti.push_back({codice + QString::number(r),
                               QStringLiteral("Reparto %1 di %2").arg(r).arg(codice),
                               QString::fromLatin1(aliquote[r % 4])});
        }
    }
    a.fogli.imposta("Categorie", foglio({"ID", "Descrizione"}, categorie));
    a.fogli.imposta("Reparti", foglio({"ID", "Descrizione", "Aliquota IVA"}, reparti));
    return a;
}

double giro(int n, int m, const std::shared_ptr<const Anagrafiche>& a) {
    modifica_dati_master([m](DatiMaster& d) {
        d.marchi_esistenti.clear();
        for (int i = 0; i < m; ++i) {
            d.marchi_esistenti << QStringLiteral("Marchio %1").arg(i, 5, 10, QLatin1Char('0'));
        }
    });
    std::vector<SchedaAssegnazione> schede;
    for (int i = 0; i < n; ++i) {
        SchedaAssegnazione s;
        s.idx = i;
        s.desc = QStringLiteral("Prodotto di prova numero %1").arg(i);
        s.prezzo = QStringLiteral("%1,50 €").arg(i % 90 + 1);
        s.barcode = QStringLiteral("80012345%1").arg(i, 5, 10, QLatin1Char('0'));
        s.campi = {CAMPO_REPARTO, CAMPO_CATEGORIA, CAMPO_MARCHIO};
        schede.push_back(std::move(s));
    }

    QElapsedTimer orologio;
    orologio.start();
    auto* d = new DialogoAssegna(nullptr, std::move(schede), a);
    d->show();
    QCoreApplication::processEvents();
    d->menu.at(CAMPO_CATEGORIA)->setCurrentText(QStringLiteral("KC · Categoria 3"));
    QCoreApplication::processEvents();
    d->menu.at(CAMPO_REPARTO)->setCurrentText(QStringLiteral("KC4 · Reparto 4 di KC"));
    QCoreApplication::processEvents();
    d->menu.at(CAMPO_MARCHIO)->setCurrentIndex(d->menu.at(CAMPO_MARCHIO)->count() / 2);
    QCoreApplication::processEvents();
    while (d->isVisible()) {
        QTest::keyClick(d, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    const double secondi = orologio.nsecsElapsed() / 1e9;
    if (d->assegnazioni().size() != static_cast<std::size_t>(n)) {
        std::fprintf(stderr, "schede salvate %zu su %d\n", d->assegnazioni().size(), n);
        std::exit(1);
    }
    delete d;
    return secondi;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "Uso: assegna_bench N M\n");
        return 2;
    }
    const int n = std::atoi(argv[1]);
    const int m = std::atoi(argv[2]);
    if (n < 1 || m < 0) {
        std::fprintf(stderr, "N almeno 1, M non negativo\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dati;
    if (!dati.isValid()) {
        return 1;
    }
    imposta_cartella_dati(dati.path());
    QApplication app(argc, argv);
    tema().imposta(MODO_CHIARO, 1.0);
    const auto a = std::make_shared<const Anagrafiche>(registri());
    const double secondi = giro(n, m, a);
    const double base = giro(n, 10, a);
    std::printf("schede=%d marchi=%d secondi=%.3f secondi_base=%.3f\n", n, m, secondi, base);
    return 0;
}
