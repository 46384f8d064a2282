/*
 * Makes sure some sales modes exist in the settings, then visits the tag page, the modes page and
 * the prices page of one mode, saving a picture of each. The prices page is opened with the mode's
 * data passed as parameters, and is pictured a second time after a click on its mode switch. Every
 * picture waits for jobs and the fade to end.
 */
#include "modalita_demo.h"

#include "core/impostazioni.h"
#include "ui/componenti/pulsanti.h"
#include "ui/finestra_principale.h"
#include "ui/lavoratori/gestore_lavori.h"
#include "ui/pagine/prezzi_modalita.h"

#include <QAbstractAnimation>
#include <QDir>
#include <QPropertyAnimation>
#include <QTest>
#include <QVariantMap>

int fotografa_modalita(FinestraPrincipale& finestra, const QString& uscita, const QString& modo) {
    // Demo modes are written only when there are none, so the pass for the other theme finds those
    // of the first and leaves the settings alone.
    if (elenco_modalita_vendita().empty()) {
        aggiorna_config([](Config& c) {
            // The two modes use different columns, 23 and 24, and the second has no department, so
            // both cases appear in the list.
            c["modalita_vendita"] = Json::array({Json{{"id", "demo-asporto"},
                                                      {"nome", "Asporto"},
                                                      {"colonna", 23},
                                                      {"reparto", "AN10"}},
                                                 Json{{"id", "demo-happy"},
                                                      {"nome", "Happy Hour"},
                                                      {"colonna", 24},
                                                      {"reparto", ""}}});
        });
    }
    int scritte = 0;
    // Grabs once the window is idle, or after 30 seconds at the latest, and counts only pictures
    // really saved.
    const auto fotografa = [&](const QString& nome) {
        (void)QTest::qWaitFor(
            [&] {
                return !finestra.lavori->occupato() &&
                       (finestra.dissolvenza == nullptr ||
                        finestra.dissolvenza->state() == QAbstractAnimation::Stopped);
            },
            30000);
        if (finestra.grab().save(QDir(uscita).filePath(nome + QLatin1Char('-') + modo + ".png"))) {
            ++scritte;
        }
    };
    finestra.vai(QStringLiteral("tag"));
    fotografa(QStringLiteral("tag"));
    finestra.vai(QStringLiteral("modalita"));
    fotografa(QStringLiteral("modalita"));
    // These values repeat the first demo mode by hand and are not read from the settings: id, name
    // and column must be changed in both places together.
    finestra.vai(QStringLiteral("prezzi_modalita"),
                 QVariantMap{{QStringLiteral("id"), QStringLiteral("demo-asporto")},
                             {QStringLiteral("nome"), QStringLiteral("Asporto")},
                             {QStringLiteral("colonna"), 23}});
    fotografa(QStringLiteral("prezzi_modalita"));
    if (auto* p = qobject_cast<PaginaPrezziModalita*>(
            finestra.pagina(QStringLiteral("prezzi_modalita")))) {
        // A simulated click goes through the button itself, so the page reacts as it would to a
        // user. The button is chosen by position, the second of the group.
        QTest::mouseClick(p->modo->pulsanti.at(1), Qt::LeftButton);
        fotografa(QStringLiteral("prezzi_modalita_manuale"));
    }
    return scritte;
}
