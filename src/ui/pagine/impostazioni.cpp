/*
 * Builds the settings page and keeps its controls in step with the stored configuration. The
 * constructor lays out the cards once and connects the controls; a change on a segment is written
 * to the configuration at once, and a change of look is also applied to the running theme. In the
 * other direction, aggiorna puts the stored values back on the controls without raising their
 * change signals, so a refresh stores nothing. Linking, rereading and restoring pass through the
 * main window and then redraw the folder card with aggiorna_cartella, while a change of usage mode
 * is confirmed here and then carried out by the window.
 */
#include "ui/pagine/impostazioni.h"

#include "catalogo/aggiorna_anagrafiche.h"
#include "catalogo/uso_cartella.h"
#include "core/cartella_lavoro.h"
#include "core/impostazioni.h"
#include "core/porte.h"
#include "core/versione.h"
#include "piattaforma/errori.h"
#include "ui/componenti/base.h"
#include "ui/componenti/pulsanti.h"
#include "ui/dialoghi/guardia.h"
#include "ui/dialoghi/messaggi.h"
#include "ui/finestra_principale.h"
#include "ui/tema/gestore_tema.h"
#include "ui/tema/token.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPointer>
#include <QSet>
#include <QVBoxLayout>

#include <exception>

// These words are both the labels and the values saved under "tema", so after a renaming the old
// stored word no longer matches and aggiorna shows "Scuro" instead. The extern declaration in the
// header gives the list external linkage; a const at this level would otherwise be visible in this
// file only.
const QStringList TEMI = {QStringLiteral("Chiaro"), QStringLiteral("Scuro"),
                          QStringLiteral("Automatico")};
// Saved as written under "font" and turned into a scale by scala_font. A stored word that is not
// in this list is shown as "Medio".
const QStringList FONT = {QStringLiteral("Piccolo"), QStringLiteral("Medio"),
                          QStringLiteral("Grande")};

namespace {

// The switch handlers compare the chosen label with "On", and aggiorna selects by the same two
// words, so the spelling has to change in all three places together.
const QStringList OFF_ON = {QStringLiteral("Off"), QStringLiteral("On")};
// Fills the backup menu when there are no copies. Its entry carries no path, and ripristina
// recognises it by that and not by its text.
const QString NESSUN_BACKUP = QStringLiteral("Nessun backup");
// Shared minimum width of the row labels: the segments of different rows start at the same point
// as long as no label is wider than this.
constexpr int LARGHEZZA_ETICHETTA = 220;

// A label and its segments on one row, the segments as wide as they need.
QHBoxLayout* riga_segmenti(const QString& testo, ControlloSegmentato* segmenti) {
    auto* etichetta = new Etichetta(testo, {}, nullptr, false);
    etichetta->setMinimumWidth(LARGHEZZA_ETICHETTA);
    return riga({etichetta, segmenti, nullptr});
}

// Last part of a folder path, for use in messages. cleanPath drops a trailing slash, after which
// fileName would be empty: "/dati/Velmora/" gives "Velmora". A root such as "/" has no last part,
// so the path itself is returned.
QString nome_cartella(const QString& cartella) {
    const QString nome = QFileInfo(QDir::cleanPath(cartella)).fileName();
    return nome.isEmpty() ? cartella : nome;
}

} // namespace

// Keeps the order of the input and pairs each label with the full path, which is what the restore
// works on. An empty list gives an empty result, and the caller adds the placeholder entry.
std::vector<std::pair<QString, QString>> voci_backup(const QStringList& copie) {
    std::vector<std::pair<QString, QString>> voci;
    QSet<QString> visti;
    for (const QString& copia : copie) {
        QString testo = etichetta_backup_listino(copia);
        if (visti.contains(testo)) {
            // Two copies can share a label, and the user could not tell them apart. With the label
            // "X" for both a.xlsx and b.xlsx, the first entry stays "X" and the second becomes "X
            // · b.xlsx".
            testo += QStringLiteral(" · ") + QFileInfo(copia).fileName();
        }
        visti.insert(testo);
        voci.emplace_back(testo, copia);
    }
    return voci;
}

// Creates the controls and their connections once; the values come from aggiorna at the end. Texts
// that depend on the usage mode are only provisional here, because aggiorna sets them again.
Impostazioni::Impostazioni(FinestraPrincipale* f) : Pagina(f) {
    QVBoxLayout* colonna = contenitore_scorrevole(this);

    // The look.
    auto* aspetto = new SchedaSezione(QStringLiteral("Aspetto"));
    seg_tema = new ControlloSegmentato(TEMI);
    seg_font = new ControlloSegmentato(FONT);
    aspetto->aggiungi(riga_segmenti(QStringLiteral("Tema"), seg_tema));
    aspetto->aggiungi(riga_segmenti(QStringLiteral("Grandezza delle scritte"), seg_font));
    colonna->addWidget(aspetto);
    // The choice is stored first and then applied, so the new theme shows without a restart and is
    // found again at the next start.
    connect(seg_tema, &ControlloSegmentato::cambiato, this,
            protetto(finestra, [](int, const QString& voce) {
                imposta_config(QStringLiteral("tema"), a_json(voce));
                tema().imposta(voce);
            }));
    connect(seg_font, &ControlloSegmentato::cambiato, this,
            protetto(finestra, [](int, const QString& voce) {
                imposta_config(QStringLiteral("font"), a_json(voce));
                // No theme is passed, only the scale, since this control decides nothing about the
                // colours.
                tema().imposta(std::nullopt, scala_font(voce));
            }));

    // The working folder.
    // Title and description follow the mode at every refresh.
    card_cartella = new SchedaSezione(QStringLiteral("Cartella di Velmora"), NOME_FILE_CASSA);
    riga_cartella = new Etichetta;
    riga_cartella->setTextInteractionFlags(Qt::TextSelectableByMouse);
    card_cartella->aggiungi(riga_cartella);
    btn_scegli = new Pulsante(QStringLiteral("Scegli la cartella"), QStringLiteral("primario"),
                              QStringLiteral("cartella"));
    btn_apri = new Pulsante(QStringLiteral("Apri"));
    btn_aggiorna = new Pulsante(QStringLiteral("Aggiorna"), QStringLiteral("secondario"),
                                QStringLiteral("ripristina"));
    card_cartella->aggiungi(riga({btn_scegli, btn_apri, btn_aggiorna, nullptr}, SPAZIO.s));
    btn_master = new Pulsante(QStringLiteral("Master"));
    // The workbook's name depends on what nome_listino returns at the moment, so aggiorna_cartella
    // sets this text again at each refresh.
    btn_listino = new Pulsante(nome_listino());
    btn_backup = new Pulsante(QStringLiteral("Backup"));
    btn_esportazioni = new Pulsante(QStringLiteral("Esportazioni"));
    card_cartella->aggiungi(
        riga({btn_master, btn_listino, btn_backup, btn_esportazioni, nullptr}, SPAZIO.s));
    riga_stato = new Etichetta({}, QStringLiteral("secondario"));
    card_cartella->aggiungi(riga_stato);
    menu_backup = new QComboBox;
    menu_backup->setMinimumWidth(260);
    btn_ripristina = new Pulsante(QStringLiteral("Ripristina"), QStringLiteral("secondario"),
                                  QStringLiteral("backup"));
    card_cartella->aggiungi(riga({new Etichetta(QStringLiteral("Ripristina un backup"),
                                                QStringLiteral("secondario"), nullptr, false),
                                  menu_backup, btn_ripristina, nullptr}));
    colonna->addWidget(card_cartella);
    connect(btn_scegli, &QPushButton::clicked, this,
            al_clic(finestra, [this] { scegli_cartella(); }));
    // A click does nothing when no folder is linked or the linked one is gone; the line above the
    // buttons already tells the user which of the two it is.
    connect(btn_apri, &QPushButton::clicked, this, al_clic(finestra, [] {
                const QString c = cartella_app();
                if (!c.isEmpty() && QFileInfo(c).isDir()) {
                    apri_file(c);
                }
            }));
    connect(btn_aggiorna, &QPushButton::clicked, this,
            al_clic(finestra, [this] { aggiorna_lettura(); }));
    connect(btn_master, &QPushButton::clicked, this, al_clic(finestra, [this] { apri_master(); }));
    connect(btn_listino, &QPushButton::clicked, this,
            al_clic(finestra, [this] { apri_listino(); }));
    connect(btn_backup, &QPushButton::clicked, this,
            al_clic(finestra, [] { apri_cartella_backup_listino(); }));
    connect(btn_esportazioni, &QPushButton::clicked, this,
            al_clic(finestra, [] { apri_cartella_esportazioni(); }));
    connect(btn_ripristina, &QPushButton::clicked, this,
            al_clic(finestra, [this] { ripristina(); }));

    // The advanced switches.
    auto* avanzate = new SchedaSezione(QStringLiteral("Impostazioni avanzate"));
    seg_id = new ControlloSegmentato(OFF_ON);
    seg_minsan = new ControlloSegmentato(OFF_ON);
    seg_costo = new ControlloSegmentato(OFF_ON);
    avanzate->aggiungi(riga_segmenti(QStringLiteral("Gestione ID"), seg_id));
    avanzate->aggiungi(riga_segmenti(QStringLiteral("Gestione codice Minsan"), seg_minsan));
    // The row sits in a widget of its own because a layout can't be hidden, and aggiorna shows
    // this switch in Cassa mode only. The zero margins keep it aligned with the rows above.
    box_costo = new QWidget;
    auto* dentro_costo = new QVBoxLayout(box_costo);
    dentro_costo->setContentsMargins(0, 0, 0, 0);
    dentro_costo->addLayout(
        riga_segmenti(QStringLiteral("Gestione Costo e Reparto Costo"), seg_costo));
    avanzate->aggiungi(box_costo);
    colonna->addWidget(avanzate);
    // The key is captured by copy, since the loop variable is gone by the time the user clicks.
    // The value is stored as a JSON boolean, true for "On" and false otherwise. aggiorna repeats
    // these pairs to read the values back, so a new switch has to be added in both loops.
    for (auto [segmenti, chiave] : {std::pair{seg_id, QStringLiteral("gestione_id")},
                                    std::pair{seg_minsan, QStringLiteral("minsan_sempre")},
                                    std::pair{seg_costo, QStringLiteral("gestione_costo")}}) {
        connect(segmenti, &ControlloSegmentato::cambiato, this,
                protetto(finestra, [chiave](int, const QString& voce) {
                    imposta_config(chiave, Json(voce == QLatin1String("On")));
                }));
    }

    // The usage mode.
    auto* uso = new SchedaSezione(QStringLiteral("Come usi l'app"));
    btn_standalone = new Pulsante(QStringLiteral("Stand alone"));
    btn_cassa = new Pulsante(QStringLiteral("In supporto a Cassa in Cloud"));
    btn_tilby = new Pulsante(QStringLiteral("In supporto a Tilby"));
    btn_tilby->setEnabled(false);
    btn_tilby->setToolTip(QStringLiteral("Non ancora disponibile"));
    uso->aggiungi(riga({btn_standalone, btn_cassa, btn_tilby, nullptr}, SPAZIO.s));
    colonna->addWidget(uso);
    connect(btn_standalone, &QPushButton::clicked, this,
            al_clic(finestra, [this] { cambia_uso(USO_STANDALONE); }));
    connect(btn_cassa, &QPushButton::clicked, this,
            al_clic(finestra, [this] { cambia_uso(USO_CASSA); }));

    colonna->addStretch(1);
    versione = new Etichetta(QStringLiteral("Velmora ") + VERSIONE_APP,
                             QStringLiteral("secondario"), nullptr, false);
    versione->setAlignment(Qt::AlignHCenter);
    colonna->addWidget(versione);

    // Has to come after all the controls are created, because it writes to controls of every card
    // except the version line.
    aggiorna();
}

// Settings, backups and the folder itself can change while the page is closed, so each visit reads
// them again. The argument is not used.
void Impostazioni::su_apertura(const QVariant& /*argomento*/) {
    aggiorna();
}

// Reads the configuration and sets the controls silently: the false passed to imposta_valore holds
// back the change signal. With the signal on, showing a fallback value would also save it.
void Impostazioni::aggiorna() {
    const QString t = config_testo(QStringLiteral("tema"));
    // A missing or unknown word selects the default on screen, while the configuration keeps what
    // it had until the user picks something.
    seg_tema->imposta_valore(TEMI.contains(t) ? t : QStringLiteral("Scuro"), false);
    const QString f = config_testo(QStringLiteral("font"));
    seg_font->imposta_valore(FONT.contains(f) ? f : QStringLiteral("Medio"), false);
    for (auto [segmenti, chiave] : {std::pair{seg_id, QStringLiteral("gestione_id")},
                                    std::pair{seg_minsan, QStringLiteral("minsan_sempre")},
                                    std::pair{seg_costo, QStringLiteral("gestione_costo")}}) {
        segmenti->imposta_valore(config_flag(chiave) ? QStringLiteral("On") : QStringLiteral("Off"),
                                 false);
    }

    const bool cassa = in_modalita_cassa();
    // Hiding the row leaves the stored gestione_costo as it is, so the choice is back when the
    // user returns to Cassa mode.
    box_costo->setVisible(cassa);
    // The primary role marks the mode in use, so exactly one of these two buttons has it.
    btn_cassa->imposta_ruolo(cassa ? QStringLiteral("primario") : QStringLiteral("secondario"));
    btn_standalone->imposta_ruolo(cassa ? QStringLiteral("secondario")
                                        : QStringLiteral("primario"));
    card_cartella->titolo->setText(cassa ? QStringLiteral("Cartella di Velmora")
                                         : QStringLiteral("Cartella di lavoro"));
    card_cartella->descrizione->setText(
        QStringLiteral("Colleghi una sola cartella, dedicata all'app. Dentro vengono create da "
                       "sole: Master (%1), Backup ed Esportazioni.")
            .arg(cassa ? NOME_FILE_CASSA : NOME_FILE_STANDALONE));
    aggiorna_cartella();
}

// The folder line has three cases: no folder stored, a stored path that is not a directory, and a
// folder that is there. The second case keeps the path on screen so that the user can see which
// folder has gone. The folder is only checked for existence here; its contents are read by the
// window.
void Impostazioni::aggiorna_cartella() {
    const QString c = config_testo(QStringLiteral("cartella_master"));
    if (c.isEmpty()) {
        riga_cartella->setText(QStringLiteral("✖ Non ancora collegata"));
        riga_cartella->imposta_ruolo(QStringLiteral("arancio"));
    } else if (!QFileInfo(c).isDir()) {
        riga_cartella->setText(QStringLiteral("✖ %1\n(la cartella non esiste più: collegane "
                                              "un'altra)")
                                   .arg(c));
        riga_cartella->imposta_ruolo(QStringLiteral("rosso"));
    } else {
        riga_cartella->setText(QStringLiteral("✔ %1\nMaster  ·  Backup  ·  Esportazioni").arg(c));
        riga_cartella->imposta_ruolo(QStringLiteral("verde"));
    }
    btn_listino->setText(nome_listino());
    // The text comes from the window's own state, so a reload must finish before this method is
    // called; otherwise the line still describes the previous read.
    riga_stato->setText(finestra->stato_cartella.testo);
    // An empty line would leave a gap in the card.
    riga_stato->setVisible(!riga_stato->text().isEmpty());

    // The menu is rebuilt from the files on disk, which drops the user's selection and leaves the
    // first entry selected. Each entry keeps its path as item data for ripristina.
    menu_backup->clear();
    const auto voci = voci_backup(elenco_backup_listino());
    if (voci.empty()) {
        menu_backup->addItem(NESSUN_BACKUP);
    }
    for (const auto& [testo, percorso] : voci) {
        menu_backup->addItem(testo, percorso);
    }
    btn_ripristina->setEnabled(!voci.empty());
}

// An empty answer means the dialog was cancelled, and the linked folder stays as it was. Otherwise
// the window does the linking, and the card is redrawn whatever the outcome, since it shows the
// stored state and not the path just picked.
void Impostazioni::scegli_cartella() {
    const QString titolo = in_modalita_cassa()
                               ? QStringLiteral("Crea o scegli la cartella di Velmora")
                               : QStringLiteral("Crea o scegli la cartella di lavoro");
    const QString cartella = filedialog().askdirectory(titolo, {});
    if (cartella.isEmpty()) {
        return;
    }
    finestra->collega_cartella(cartella);
    aggiorna_cartella();
}

// Without a linked folder there is nothing to reread, so the user gets a notice worded for the
// current mode. The card is redrawn after the reload because its status line and backup menu may
// have changed.
void Impostazioni::aggiorna_lettura() {
    if (config_testo(QStringLiteral("cartella_master")).isEmpty()) {
        if (in_modalita_cassa()) {
            avviso(this, QStringLiteral("Cartella di Velmora"),
                   QStringLiteral("Prima collega la cartella di Velmora."));
        } else {
            avviso(this, QStringLiteral("Cartella di lavoro"),
                   QStringLiteral("Prima collega la cartella di lavoro."));
        }
        return;
    }
    finestra->ricarica_dati_master();
    aggiorna_cartella();
}

// Opens the Master folder in the system, or explains what to do first when the path is empty or is
// not a directory.
void Impostazioni::apri_master() {
    const QString master = cartella_file_master();
    if (!master.isEmpty() && QFileInfo(master).isDir()) {
        apri_file(master);
        return;
    }
    info(this, QStringLiteral("Master"),
         in_modalita_cassa() ? QStringLiteral("Prima collega la cartella di Velmora.")
                             : QStringLiteral("Prima collega la cartella di lavoro."));
}

void Impostazioni::apri_listino() {
    if (listino_lavoro_esiste()) {
        apri_file(percorso_listino_lavoro());
        return;
    }
    const QString nome = nome_listino();
    info(this, nome, QStringLiteral("Non c'è ancora %1 in Master.").arg(nome));
}

// Restores the selected copy after a confirmation. Path, label and workbook name are copied into
// locals first, because a refresh of the card empties the menu while the final message still needs
// the label.
void Impostazioni::ripristina() {
    const QString percorso = menu_backup->currentData().toString();
    if (percorso.isEmpty()) {
        info(this, NESSUN_BACKUP,
             QStringLiteral("Non c'è ancora una copia di sicurezza da ripristinare."));
        return;
    }
    const QString voce = menu_backup->currentText();
    const QString nome = nome_listino();
    if (!chiedi(this, QStringLiteral("Ripristina backup"),
                QStringLiteral("Ripristino %1 del %2.\nPrima salvo una copia di quello "
                               "attuale.\n\nProcedo?")
                    .arg(nome, voce))) {
        return;
    }
    try {
        // The order matters: the workbook is put back, then the registries are applied, and only
        // then does the window reload, so that it reads the final state. A false result skips
        // these steps without a message.
        if (ripristina_backup_listino(percorso)) {
            applica_anagrafiche_da_cassa();
            finestra->ricarica_dati_master();
            info(this, QStringLiteral("Ripristinato"),
                 QStringLiteral("%1 è di nuovo quello del %2.").arg(nome, voce));
        }
    } catch (...) {
        // The exception is turned into a message here so that the method goes on to the refresh
        // below. The backup list is then read again even after a restore that stopped halfway.
        errore(this, QStringLiteral("Errore"), messaggio_errore(std::current_exception()));
    }
    aggiorna_cartella();
}

// Any value other than USO_CASSA counts as stand-alone. Choosing the mode already in use returns
// at once, without a question.
void Impostazioni::cambia_uso(const QString& uso) {
    const bool verso_cassa = uso == USO_CASSA;
    if (verso_cassa == in_modalita_cassa()) {
        return;
    }
    // Both folder names are worked out before passa_a, while the mode being left is still the
    // current one. Leaving "/dati/Velmora" for a mode with no remembered folder, the question
    // names "Velmora" as the folder left and "una cartella da scegliere" as the one to open.
    const QString c = cartella_app();
    const QString lasciata = c.isEmpty() ? QStringLiteral("nessuna") : nome_cartella(c);
    const QString ricordata = cartella_per(uso);
    const QString arriva = ricordata.isEmpty() ? QStringLiteral("una cartella da scegliere")
                                               : nome_cartella(ricordata);
    const QString domanda =
        verso_cassa ? QStringLiteral("Passo a Cassa in Cloud.\n\nLascio la cartella %1 dov'è, con "
                                     "Master.xlsx.\nApro %2, con Cassa.xlsx.")
                          .arg(lasciata, arriva)
                    : QStringLiteral("Passo a Stand alone.\n\nLascio la cartella %1 dov'è, con "
                                     "Cassa.xlsx.\nApro %2, con Master.xlsx.")
                          .arg(lasciata, arriva);
    if (!messagebox().askyesno(QStringLiteral("Cambio modalità"), domanda)) {
        return;
    }
    // The mode is switched first, so that the window then rebuilds itself on the new one. After a
    // refusal neither call runs and nothing has changed.
    passa_a(uso);
    finestra->applica_cambio_uso();
}
