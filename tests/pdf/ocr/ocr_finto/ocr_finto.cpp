// A stand-in OCR child for the searchable-copy tests, started as
//     ocr_finto COMPORTAMENTO REGISTRO RIGHE IN OUT
// With "in_arrivo" in IN it first reads its standard input to the end, as the images are saved.
// It appends to REGISTRO one line per call ("chiamata N", N images) and one per image ("W H
// DPI"), then does what COMPORTAMENTO asks:
//   "righe"  every image gets the line records listed in the JSON file RIGHE, with a "PAG n"
//            line after each image, and OUT written through a sibling
//   "crash"  dies by a signal
//   "blocca" hangs without a word
//   "muto"   ends well without output
//   "rotto"  leaves a broken OUT and ends well
//   "esce"   leaves a good OUT and ends with code 3
//   "gira"   as "righe", the first image found fed a quarter turn counter-clockwise: it is set
//            upright (turned clockwise, its file rewritten) and OUT says so ("orientamenti")

#include "core/salvataggi.h"

#include <QFile>
#include <QImage>
#include <QString>
#include <QTransform>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <thread>

int main(int argc, char** argv) {
    if (argc < 6) {
        return 2;
    }
    const QString comportamento = QString::fromUtf8(argv[1]);
    const QString registro = QString::fromUtf8(argv[2]);
    const QString file_righe = QString::fromUtf8(argv[3]);
    const QString ingresso = QString::fromUtf8(argv[4]);
    const QString uscita = QString::fromUtf8(argv[5]);

    const std::optional<Json> ordine = leggi_json(ingresso);
    if (!ordine || !ordine->contains("immagini")) {
        return 2;
    }
    const Json& immagini = (*ordine)["immagini"];
    // Images still being rendered: all of them are there once standard input ends.
    if (ordine->value("in_arrivo", false)) {
        while (std::getchar() != EOF) {
        }
    }
    QFile log(registro);
    if (log.open(QIODevice::Append)) {
        log.write(QStringLiteral("chiamata %1\n").arg(immagini.size()).toUtf8());
        for (const Json& percorso : immagini) {
            const QImage immagine(da_json(percorso.get<std::string>()));
            log.write(QStringLiteral("%1 %2 %3\n")
                          .arg(immagine.width())
                          .arg(immagine.height())
                          .arg(std::lround(immagine.dotsPerMeterX() * 0.0254))
                          .toUtf8());
        }
        log.close();
    }

    if (comportamento == QLatin1String("crash")) {
        std::raise(SIGSEGV);
    }
    if (comportamento == QLatin1String("blocca")) {
        for (;;) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
    }
    if (comportamento == QLatin1String("muto")) {
        return 0;
    }
    if (comportamento == QLatin1String("rotto")) {
        QFile f(uscita);
        if (f.open(QIODevice::WriteOnly)) {
            f.write("{\"pagine\": [[");
        }
        return 0;
    }
    const Json righe = leggi_json(file_righe).value_or(Json::array());
    Json pagine = Json::array();
    Json orientamenti = Json::array();
    for (size_t n = 1; n <= immagini.size(); ++n) {
        const bool gira = comportamento == QLatin1String("gira") && n == 1;
        if (gira) {
            const QString percorso = da_json(immagini[0].get<std::string>());
            const QImage immagine(percorso);
            QImage dritta = immagine.transformed(QTransform().rotate(90));
            dritta.setDotsPerMeterX(immagine.dotsPerMeterX());
            dritta.setDotsPerMeterY(immagine.dotsPerMeterY());
            if (!dritta.save(percorso, "PNG")) {
                return 2;
            }
        }
        orientamenti.push_back(gira ? 90 : 0);
        pagine.push_back(righe);
        std::printf("PAG %zu\n", n);
        std::fflush(stdout);
    }
    OpzioniJson opzioni;
    opzioni.fratello = uscita + QStringLiteral(".tmp");
    scrivi_json(uscita, Json{{"pagine", pagine}, {"orientamenti", orientamenti}}, opzioni);
    return comportamento == QLatin1String("esce") ? 3 : 0;
}
