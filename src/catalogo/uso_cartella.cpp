/*
 * Keeps the usage mode and the linked folder in step through the settings, and prepares the folder
 * for use. Switching mode stores the folder being left, records the new mode, and then either
 * links the folder remembered for it or clears the link. Linking writes the settings first,
 * because the folder layout and the registries loaded afterwards depend on them. Reading the
 * working workbook is a separate, later step.
 */
#include "catalogo/uso_cartella.h"

#include "catalogo/archivio_anagrafiche.h"
#include "core/cartella_lavoro.h"
#include "core/cartelle.h"
#include "core/impostazioni.h"
#include "piattaforma/scrittura_atomica.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString NOME_MODELLO = QStringLiteral("templatecic.xlsx");

bool uso_valido(const QString& uso) {
    return uso == USO_CASSA || uso == USO_STANDALONE;
}

// The setting that remembers the folder of a mode.
std::string chiave_cartella(const QString& uso) {
    // Any value other than stand-alone falls to the Cassa slot, so callers that must refuse
    // unknown modes check uso_valido first.
    return uso == USO_STANDALONE ? "cartella_standalone" : "cartella_cassa";
}

bool e_cartella(const QString& percorso) {
    return !percorso.isEmpty() && QFileInfo(percorso).isDir();
}

// True when `nome` lies in the folder's Master or directly in the folder.
bool presente(const QString& cartella, const QString& nome) {
    const QDir radice(cartella);
    // Only a regular file counts; a folder with the same name does not.
    return QFileInfo(QDir(radice.filePath(CARTELLA_FILE_MASTER)).filePath(nome)).isFile() ||
           QFileInfo(radice.filePath(nome)).isFile();
}

} // namespace

// ---- Usage mode --------------------------------------------------------------------------------

bool serve_scegliere_uso() {
    return config_testo(QStringLiteral("uso")).isEmpty() && !cartella_collegata();
}

bool imposta_uso(const QString& uso) {
    if (!uso_valido(uso) || uso == uso_app()) {
        return false;
    }
    // A failed save has been shown to the user; the mode is chosen all the same.
    imposta_config(QStringLiteral("uso"), a_json(uso));
    return true;
}

QString cartella_per(const QString& uso) {
    if (!uso_valido(uso)) {
        return {};
    }
    const QString ricordata = config_testo(QString::fromStdString(chiave_cartella(uso)));
    // A remembered folder that has since been moved or deleted counts as none, though its setting
    // is left in place.
    if (e_cartella(ricordata)) {
        return ricordata;
    }
    if (uso == USO_CASSA && config_testo(QStringLiteral("uso")).isEmpty() && cartella_collegata()) {
        return cartella_app();
    }
    return {};
}

QString passa_a(const QString& uso) {
    if (!uso_valido(uso) || uso == uso_app()) {
        return {};
    }
    // The old mode and its folder are read before the update below, which overwrites `uso`. With
    // no folder linked `collegata` stays empty, and the slot of the mode left keeps what it had.
    const QString lasciato = uso_app();
    const QString collegata = cartella_collegata() ? cartella_app() : QString();
    aggiorna_config([&](Config& c) {
        if (!collegata.isEmpty() && uso_valido(lasciato)) {
            c[chiave_cartella(lasciato)] = a_json(collegata);
        }
        c["uso"] = a_json(uso);
    });
    const QString cartella = cartella_per(uso);
    if (!cartella.isEmpty()) {
        // The new mode must already be stored here: collega_senza_lettura writes the folder into
        // the slot of the current mode, which would otherwise be the one just left.
        collega_senza_lettura(cartella);
        return PASSAGGIO_PRONTO;
    }
    // Clears only the current link; the folders remembered by the two modes stay, so switching
    // back finds the earlier one.
    modifica_config([](Config& c) {
        c["cartella_master"] = "";
        c["cartella_output"] = "";
    });
    return PASSAGGIO_MANCA;
}

// ---- Folder and workbook -----------------------------------------------------------------------

bool cartella_appartiene_all_altra(const QString& cartella) {
    if (!e_cartella(cartella)) {
        return false;
    }
    const bool standalone = presente(cartella, NOME_FILE_STANDALONE);
    const bool cassa =
        presente(cartella, NOME_FILE_CASSA) || presente(cartella, NOME_FILE_CASSA_VECCHIO);
    // A folder with both kinds of workbook, or with neither, gives false in either mode.
    return in_modalita_cassa() ? standalone && !cassa : cassa && !standalone;
}

bool crea_listino_vuoto_se_manca() {
    return crea_listino_vuoto_se_manca(QDir(cartella_programma()).filePath(NOME_MODELLO));
}

bool crea_listino_vuoto_se_manca(const QString& modello) {
    if (in_modalita_cassa() || listino_lavoro_esiste()) {
        return false;
    }
    const QString radice = cartella_app();
    if (radice.isEmpty() || percorso_listino_lavoro().isEmpty() ||
        cartella_appartiene_all_altra(radice) || !QFileInfo(modello).isFile()) {
        return false;
    }
    const QString master = cartella_file_master();
    // The copy is written inside Master, so that folder has to exist first.
    crea_cartelle(master);
    scrivi_atomico(QDir(master).filePath(NOME_FILE_STANDALONE),
                   [&](const QString& fratello) { copia_con_attributi(modello, fratello); });
    return true;
}

void collega_senza_lettura(const QString& cartella) {
    modifica_config([&](Config& c) {
        c["cartella_master"] = a_json(cartella);
        // An empty folder must give an empty output path; joining onto an empty QDir would give
        // one relative to the current directory.
        c["cartella_output"] =
            a_json(cartella.isEmpty() ? QString() : QDir(cartella).filePath(CARTELLA_ESPORTAZIONI));
        // With a folder linked and no mode chosen, the mode counts as Cassa in Cloud.
        c[chiave_cartella(uso_app(c))] = a_json(cartella);
    });
    assicura_struttura_listino_generale();
    carica_anagrafiche();
}

EsitoCartella applica_cartella(const QString& cartella) {
    // Linking comes first because the analysis takes no folder argument and works on the linked
    // one.
    collega_senza_lettura(cartella);
    return analizza_cartella();
}

void avvia() {
    // The settings come first, since whether a folder is linked is read from them. The registries
    // are loaded even without a folder.
    carica_config();
    if (cartella_collegata()) {
        assicura_struttura_listino_generale();
    }
    carica_anagrafiche();
}

// ---- First steps -------------------------------------------------------------------------------

PassiPrimoAvvio passi_primo_avvio() {
    PassiPrimoAvvio p;
    p.cartella = cartella_collegata();
    // The workbook is looked for only with a folder linked, so `listino` is never true while
    // `cartella` is false.
    p.listino = p.cartella && listino_lavoro_esiste();
    return p;
}
