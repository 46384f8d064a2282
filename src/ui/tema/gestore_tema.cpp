/*
 * Keeps the theme's mode, scale and font family and turns them into the font, style sheet and
 * palette of the running application. Settings come in through imposta_da_config or imposta, which
 * store them and can then call applica; a change of the desktop's scheme reaches applica through
 * the probe's signal, in automatic mode only. The palette is looked up at each request rather than
 * stored, so colours asked for after a change follow the new mode.
 */
#include "ui/tema/gestore_tema.h"

#include "core/cartelle.h"
#include "ui/tema/icone.h"
#include "ui/tema/qss.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QPalette>

#include <algorithm>
#include <cmath>

GestoreTema::GestoreTema() = default;

GestoreTema& tema() {
    // Made on first use and never destroyed: widgets may still disconnect from it while
    // static objects are being torn down.
    static GestoreTema* unico = new GestoreTema;
    return *unico;
}

QString GestoreTema::modo_effettivo() const {
    if (modo_ != MODO_AUTO) {
        return modo_;
    }
    const std::optional<bool> scuro = sonda_ ? sonda_->scuro() : std::nullopt;
    return scuro.value_or(false) ? MODO_SCURO : MODO_CHIARO;
}

const Tavolozza& GestoreTema::tavolozza() const {
    return modo_effettivo() == MODO_SCURO ? SCURO : CHIARO;
}

QString GestoreTema::colore(const QString& nome) const {
    return campo_tavolozza(tavolozza(), nome).value_or(QString());
}

QString GestoreTema::risolvi_colore(const QString& c) const {
    if (c.startsWith(QLatin1Char('#'))) {
        return c;
    }
    // An unknown name comes back empty from colore, and the text colour then takes its place, so
    // the caller still gets a colour it can draw with.
    const QString valore = colore(c);
    return valore.isEmpty() ? tavolozza().testo : valore;
}

QIcon GestoreTema::icona(const QString& nome, const QString& c, int dim) const {
    return icone::icona(nome, risolvi_colore(c), dim);
}

QPixmap GestoreTema::pixmap(const QString& nome, const QString& c, int dim, double ratio) const {
    return icone::pixmap(nome, risolvi_colore(c), dim, ratio);
}

void GestoreTema::imposta(const std::optional<QString>& modo, const std::optional<double>& scala,
                          bool applica_subito) {
    if (modo) {
        modo_ = modo_da_testo(*modo);
    }
    if (scala) {
        scala_ = *scala;
    }
    // The cast gives null both without an application object and with a plain QCoreApplication, so
    // a program without widgets can store a theme without applying it.
    if (applica_subito && qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
        applica();
    }
}

void GestoreTema::imposta_da_config(bool applica_subito) {
    imposta_da_config(*config(), applica_subito);
}

void GestoreTema::imposta_da_config(const Config& cfg, bool applica_subito) {
    imposta(config_testo(cfg, QStringLiteral("tema")),
            scala_font(config_testo(cfg, QStringLiteral("font"))), applica_subito);
}

void GestoreTema::imposta_sonda(SondaSchemaColori* sonda) {
    if (sonda_ != nullptr) {
        disconnect(sonda_, nullptr, this, nullptr);
    }
    sonda_ = sonda;
    // Left true, the flag would make aggancia_sistema return early and the new probe would not be
    // connected. Before the first apply nothing is connected here, because applica does it.
    aggancio_sistema_ = false;
    if (sonda_ != nullptr && font_caricati_) {
        // Already applied once: follow the new probe from now on.
        aggancia_sistema();
    }
}

void GestoreTema::carica_font() {
    if (font_caricati_) {
        return;
    }
    // Set before the work, so a missing or empty folder is not searched again at each apply.
    // imposta_sonda also reads it as the sign that an apply has taken place.
    font_caricati_ = true;
    QDir cartella(risorsa({QStringLiteral("font")}));
    QStringList nomi = cartella.entryList(QDir::Files, QDir::Name);
    bool aggiunto = false;
    for (const QString& nome : nomi) {
        const QString minuscolo = nome.toLower();
        if (!minuscolo.endsWith(QStringLiteral(".otf")) &&
            !minuscolo.endsWith(QStringLiteral(".ttf"))) {
            continue;
        }
        if (QFontDatabase::addApplicationFont(cartella.filePath(nome)) >= 0) {
            aggiunto = true;
        }
    }
    // One file added is enough to keep the Inter family; the desktop's general font replaces it
    // only when none could be added.
    if (!aggiunto) {
        famiglia_ = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    }
}

void GestoreTema::aggancia_sistema() {
    if (aggancio_sistema_ || sonda_ == nullptr) {
        return;
    }
    connect(sonda_, &SondaSchemaColori::cambiato, this, &GestoreTema::su_schema_cambiato);
    aggancio_sistema_ = true;
}

void GestoreTema::su_schema_cambiato() {
    if (modo_ == MODO_AUTO) {
        applica();
    }
}

void GestoreTema::applica(QApplication* app) {
    if (app == nullptr) {
        app = qobject_cast<QApplication*>(QCoreApplication::instance());
    }
    if (app == nullptr) {
        return;
    }
    carica_font();
    // The system probe reads the platform palette, so it is made before ours is set.
    if (sonda_ == nullptr) {
        sonda_ = new SondaSistema(app);
    }

    const Tavolozza& tav = tavolozza();

    QFont carattere(famiglia_);
    carattere.setPixelSize(px_scalati(13, scala_, 9));
    app->setFont(carattere);

    // The style sheet needs its images as files, so the arrow and the tick are written out already
    // coloured. The arrow follows the palette, while the tick is white in both modes.
    const QMap<QString, QString> file_icone{
        {QStringLiteral("giu"), icone::file_colorato(QStringLiteral("apri"), tav.tenue)},
        {QStringLiteral("spunta"),
         icone::file_colorato(QStringLiteral("spunta"), QStringLiteral("#FFFFFF"))},
    };
    app->setStyleSheet(costruisci_qss(tav, scala_, famiglia_, file_icone));

    QPalette p = app->palette();
    const auto imposta_ruolo = [&p](QPalette::ColorRole ruolo, const QString& c) {
        p.setColor(ruolo, QColor(c));
    };
    imposta_ruolo(QPalette::Window, tav.sfondo);
    imposta_ruolo(QPalette::Base, tav.campo);
    imposta_ruolo(QPalette::AlternateBase, tav.riga_alterna);
    imposta_ruolo(QPalette::Text, tav.testo);
    imposta_ruolo(QPalette::WindowText, tav.testo);
    imposta_ruolo(QPalette::ButtonText, tav.testo);
    imposta_ruolo(QPalette::Button, tav.card);
    imposta_ruolo(QPalette::Highlight, tav.marca);
    imposta_ruolo(QPalette::HighlightedText, tav.su_marca);
    imposta_ruolo(QPalette::PlaceholderText, tav.tenue2);
    // Tooltips swap the window's two colours, so they stand out from the page beneath.
    imposta_ruolo(QPalette::ToolTipBase, tav.testo);
    imposta_ruolo(QPalette::ToolTipText, tav.sfondo);
    app->setPalette(p);

    // Connected after the palette is set, so during the first apply the probe cannot call back
    // through this connection. With a probe already connected the call does nothing.
    aggancia_sistema();
    emit cambiato();
}
