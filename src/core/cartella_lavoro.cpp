/*
 * Finds, migrates, backs up and restores the working workbook inside the linked folder, and serves
 * the notices and scans around it. Paths are worked out afresh from the setting cartella_master
 * and the open mode, and an empty setting gives empty paths, which stand for no folder linked.
 * assicura_struttura_listino_generale brings older layouts to the current one without overwriting
 * a taken name. Backups carry their time in the name, and the same parsing orders them for pruning
 * and for listing. A restore goes through a temporary copy and first backs up the workbook it
 * replaces.
 */
#include "core/cartella_lavoro.h"

#include "core/impostazioni.h"
#include "core/layout_master.h"
#include "core/porte.h"
#include "core/prezzi_codici.h"
#include "core/salvataggi.h"
#include "piattaforma/guasti.h"
#include "piattaforma/orologio.h"
#include "piattaforma/scrittura_atomica.h"
#include "piattaforma/temporanei.h"
#include "piattaforma/xlsx/libro.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// os.path.join's rule: one separator between the parts, none added after a trailing one.
QString unisci_percorso(const QString& cartella, const QString& nome) {
    if (cartella.isEmpty()) {
        return nome;
    }
    if (cartella.endsWith(QLatin1Char('/'))) {
        return cartella + nome;
    }
    return cartella + QLatin1Char('/') + nome;
}

// Stays empty without a linked folder; joining anyway would give a bare name, relative to the
// program's current folder.
QString sotto_cartella(const QString& nome) {
    const QString radice = cartella_app();
    return radice.isEmpty() ? QString() : unisci_percorso(radice, nome);
}

bool e_file(const QString& percorso) {
    return !percorso.isEmpty() && QFileInfo(percorso).isFile();
}

// exists follows links and is false for a dangling one, so isSymLink is asked too: the name is
// taken all the same, and a rename would replace the link.
bool esiste_voce(const QString& percorso) {
    QFileInfo info(percorso);
    return info.exists() || info.isSymLink();
}

// Moves a file or folder when the source exists, is not the target itself and the target's
// name is free. A move across file systems copies a file and removes the source. Any failure
// leaves things where they were and is not reported: the layout is re-ensured at every start.
bool sposta(const QString& origine, const QString& destinazione) {
    // rename replaces an existing file without asking, so the target's name is checked first.
    // stessa_voce also catches two spellings of one entry.
    if (!esiste_voce(origine) || origine == destinazione || esiste_voce(destinazione) ||
        stessa_voce(origine, destinazione)) {
        return false;
    }
    try {
        crea_cartelle(QFileInfo(destinazione).path());
        controlla_guasto(OperazioneFile::Sostituzione, destinazione);
        if (::rename(QFile::encodeName(origine).constData(),
                     QFile::encodeName(destinazione).constData()) == 0) {
            return true;
        }
        // rename cannot cross file systems and reports EXDEV; a plain file is then copied, while a
        // folder stays where it is. The source is unlinked after copia_sicura has returned, so a
        // failed copy, which raises, leaves it in place.
        if (errno != EXDEV || !QFileInfo(origine).isFile()) {
            return false;
        }
        copia_sicura(origine, destinazione);
        ::unlink(QFile::encodeName(origine).constData());
        return true;
    } catch (const ErroreIO&) {
        return false;
    }
}

// Moves every entry of an older folder whose name is free in the new one, then removes the
// older folder when nothing is left in it. Nothing happens when the two are the same folder
// (a file system that ignores case, or a link).
void unisci_cartella(const QString& vecchia, const QString& nuova) {
    if (!QFileInfo(vecchia).isDir()) {
        return;
    }
    try {
        crea_cartelle(nuova);
    } catch (const ErroreIO&) {
        return;
    }
    // Compared after the creation, since stessa_voce answers false for a path that does not exist
    // yet.
    if (stessa_voce(vecchia, nuova)) {
        return;
    }
    const QDir dir(vecchia);
    const QStringList voci =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& voce : voci) {
        sposta(unisci_percorso(vecchia, voce), unisci_percorso(nuova, voce));
    }
    if (dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
            .isEmpty()) {
        ::rmdir(QFile::encodeName(vecchia).constData());
    }
}

// ---- backup names ----

// "Cassa_2026-10-24_101500.xlsx", "Listino_20261024_101500.xlsx", "Cassa_…_101500_2.xlsx"
// (a second backup within the same second).
const QRegularExpression& schema_backup() {
    // Group 1 is the prefix, 2 to 4 the date, 5 to 7 the time and 8 the optional counter. The
    // hyphens are optional so that both date spellings parse; the anchors reject a name with
    // anything added.
    static const QRegularExpression re(
        QStringLiteral("^(Cassa_|Listino_|Master_)([0-9]{4})-?([0-9]{2})-?([0-9]{2})_"
                       "([0-9]{2})([0-9]{2})([0-9]{2})(?:_([0-9]+))?\\.xlsx$"));
    return re;
}

const QStringList& tutti_i_prefissi() {
    static const QStringList p = PREFISSI_BACKUP_CASSA + QStringList{PREFISSO_BACKUP_STANDALONE};
    return p;
}

// The open mode's prefixes decide what a new backup may prune; tutti_i_prefissi serves the
// listing, which spans both modes.
QStringList prefissi_modalita() {
    return in_modalita_cassa() ? PREFISSI_BACKUP_CASSA : QStringList{PREFISSO_BACKUP_STANDALONE};
}

// A prefix and the ending are enough here: a name that does not fit schema_backup still counts as
// a backup and is ordered by its modification time.
bool e_nome_backup(const QString& nome, const QStringList& prefissi) {
    if (!nome.endsWith(QLatin1String(".xlsx")) || nome.startsWith(QLatin1Char('~'))) {
        return false;
    }
    return std::any_of(prefissi.begin(), prefissi.end(),
                       [&](const QString& p) { return nome.startsWith(p); });
}

// One backup with what it is ordered by: (date, name), a same-second copy after its first.
struct VoceBackup {
    QString percorso;
    // Stays at the minimum when neither the name nor the file gives a time, which makes the entry
    // sort as the oldest and the first to be pruned.
    qint64 data = std::numeric_limits<qint64>::min();
    QString base; // the name without the "_N" of a same-second copy
    qint64 contatore = 1;
};

// The counter is compared as a number, so _10 follows _9; comparing the names as text would
// reverse them.
bool prima_di(const VoceBackup& a, const VoceBackup& b) {
    if (a.data != b.data) {
        return a.data < b.data;
    }
    if (a.base != b.base) {
        return a.base < b.base;
    }
    return a.contatore < b.contatore;
}

// The time in the name wins over the file's modification time, which later handling can alter.
// Cassa_2026-10-24_101500_2.xlsx gets the base Cassa_2026-10-24_101500.xlsx and contatore 2, so it
// sorts right after its unnumbered first.
VoceBackup voce_backup(const QString& percorso) {
    VoceBackup v;
    v.percorso = percorso;
    const QString nome = QFileInfo(percorso).fileName();
    v.base = nome;
    const QRegularExpressionMatch m = schema_backup().match(nome);
    if (m.hasMatch()) {
        if (m.capturedLength(8) > 0) {
            // Fifteen digits fit a qint64; a much longer run would overflow and toLongLong would
            // give 0.
            v.contatore = m.captured(8).left(15).toLongLong();
            // Group 8 starts at the digits, so one less drops the underscore too: in
            // Cassa_2026-10-24_101500_2.xlsx the counter is at index 24, and left(23) ends after
            // 101500.
            v.base = nome.left(m.capturedStart(8) - 1) + QStringLiteral(".xlsx");
        }
        const QDate giorno(m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
        const QTime ora(m.captured(5).toInt(), m.captured(6).toInt(), m.captured(7).toInt());
        // A name can match and still hold no real date, such as month 13; it then falls through to
        // the modification time.
        if (giorno.isValid() && ora.isValid()) {
            v.data = QDateTime(giorno, ora).toMSecsSinceEpoch();
            return v;
        }
    }
    const QDateTime modifica = QFileInfo(percorso).lastModified();
    if (modifica.isValid()) {
        v.data = modifica.toMSecsSinceEpoch();
    }
    return v;
}

// The backups lying in one folder, oldest first.
std::vector<VoceBackup> backup_in(const QString& cartella, const QStringList& prefissi) {
    std::vector<VoceBackup> voci;
    if (cartella.isEmpty()) {
        return voci;
    }
    const QStringList nomi = QDir(cartella).entryList(QDir::Files | QDir::Hidden);
    for (const QString& nome : nomi) {
        if (e_nome_backup(nome, prefissi)) {
            voci.push_back(voce_backup(unisci_percorso(cartella, nome)));
        }
    }
    std::sort(voci.begin(), voci.end(), prima_di);
    return voci;
}

void rimuovi_silenzioso(const QString& percorso) {
    try {
        controlla_guasto(OperazioneFile::Sostituzione, percorso);
        QFile::remove(percorso);
    } catch (const ErroreIO&) {
        // A copy that cannot be removed now is removed by a later backup.
    }
}

// os.path.splitext of a file name: the extension is the last dot and what follows, unless
// the dots lead the name.
std::pair<QString, QString> dividi_estensione(const QString& nome) {
    // dati.tar.gz splits into dati.tar and .gz; .profilo and ..profilo have no extension and come
    // back whole.
    const qsizetype punto = nome.lastIndexOf(QLatin1Char('.'));
    if (punto <= 0) {
        return {nome, QString()};
    }
    bool solo_punti = true;
    for (qsizetype i = 0; i < punto; ++i) {
        if (nome[i] != QLatin1Char('.')) {
            solo_punti = false;
            break;
        }
    }
    if (solo_punti) {
        return {nome, QString()};
    }
    return {nome.left(punto), nome.mid(punto)};
}

const QRegularExpression& schema_copia_generica() {
    static const QRegularExpression re(QStringLiteral("^([0-9]{8}_[0-9]{6})(?:_([0-9]+))?$"));
    return re;
}

int codice_di(const ErroreVelmora& e) {
    if (const auto* io = dynamic_cast<const ErroreIO*>(&e)) {
        return io->codice();
    }
    return EIO;
}

// Accepts the prefix in upper or lower case, optional spaces, then digits up to the end. With
// prefix ART, "art 0012" gives 12, while ART, ART-9 and ART12b give nothing.
std::optional<qint64> numero_id_con_prefisso(const QString& id, const QString& prefisso) {
    if (prefisso.isEmpty() || id.size() <= prefisso.size() ||
        QStringView(id).left(prefisso.size()).compare(prefisso, Qt::CaseInsensitive) != 0) {
        return std::nullopt;
    }
    qsizetype i = prefisso.size();
    while (i < id.size() && id[i].isSpace()) {
        ++i;
    }
    if (i == id.size()) {
        return std::nullopt;
    }
    qint64 numero = 0;
    for (; i < id.size(); ++i) {
        const int cifra = id[i].digitValue();
        if (cifra < 0) {
            return std::nullopt;
        }
        // Tested before multiplying, since signed overflow is undefined. The largest qint64 is
        // 9223372036854775807: after 922337203685477580 a 7 still fits, because (max - 7) / 10 is
        // that same number, while for an 8 the bound is one lower and the digit is refused.
        if (numero > (std::numeric_limits<qint64>::max() - cifra) / 10) {
            return std::nullopt; // far beyond any ID this program hands out
        }
        numero = numero * 10 + cifra;
    }
    return numero;
}

} // namespace

// Tries base, then base_2, base_3 and so on; the sorting of backups counts the unnumbered name as
// 1.
QString nome_libero(const QString& cartella, const QString& base, const QString& estensione) {
    QString percorso = unisci_percorso(cartella, base + estensione);
    for (int n = 2; esiste_voce(percorso); ++n) {
        percorso =
            unisci_percorso(cartella, base + QLatin1Char('_') + QString::number(n) + estensione);
    }
    return percorso;
}

// ---- Linked folder and working workbook --------------------------------------------------

QString cartella_app() {
    return config_testo(QStringLiteral("cartella_master"));
}

QString cartella_file_master() {
    return sotto_cartella(CARTELLA_FILE_MASTER);
}

QString cartella_backup_listino() {
    return sotto_cartella(CARTELLA_BACKUP_LISTINO);
}

QString cartella_esportazioni() {
    return sotto_cartella(CARTELLA_ESPORTAZIONI);
}

QStringList nomi_file_listino() {
    if (in_modalita_cassa()) {
        return {NOME_FILE_CASSA, NOME_FILE_CASSA_VECCHIO};
    }
    return {NOME_FILE_STANDALONE};
}

QString percorso_listino_lavoro() {
    const QString radice = cartella_app();
    if (radice.isEmpty()) {
        return {};
    }
    const QString master = cartella_file_master();
    const QStringList nomi = nomi_file_listino();
    // The name outranks the place: in Cassa mode the current name in the root wins over the old
    // name in Master. With no file found the answer is the preferred name in Master, so a returned
    // path need not exist.
    for (const QString& nome : nomi) {
        for (const QString& cartella : {master, radice}) {
            const QString percorso = unisci_percorso(cartella, nome);
            if (e_file(percorso)) {
                return percorso;
            }
        }
    }
    return unisci_percorso(master, nomi.first());
}

QString nome_listino() {
    const QString percorso = percorso_listino_lavoro();
    if (percorso.isEmpty()) {
        return nomi_file_listino().first();
    }
    return QFileInfo(percorso).fileName();
}

bool listino_lavoro_esiste() {
    return e_file(percorso_listino_lavoro());
}

bool e_file_cassa(const QString& percorso) {
    const QString nome = QFileInfo(percorso).fileName();
    return nome == NOME_FILE_CASSA || nome == NOME_FILE_CASSA_VECCHIO ||
           nome == NOME_FILE_STANDALONE;
}

QString percorso_fotografia_cassa() {
    const QString radice = cartella_app();
    if (radice.isEmpty()) {
        return {};
    }
    const QString in_master = unisci_percorso(cartella_file_master(), NOME_FOTOGRAFIA_CASSA);
    if (QFileInfo::exists(in_master)) {
        return in_master;
    }
    const QString in_radice = unisci_percorso(radice, NOME_FOTOGRAFIA_CASSA);
    if (QFileInfo::exists(in_radice)) {
        return in_radice;
    }
    return in_master;
}

// Device and inode settle it first, which sees through links, hard links included. The canonical
// paths are the second chance; they are empty for something that does not exist, so two missing
// paths do not count as the same.
bool stessa_voce(const QString& a, const QString& b) {
    struct stat sa {};
    struct stat sb {};
    if (::stat(QFile::encodeName(a).constData(), &sa) == 0 &&
        ::stat(QFile::encodeName(b).constData(), &sb) == 0 && sa.st_dev == sb.st_dev &&
        sa.st_ino == sb.st_ino) {
        return true;
    }
    const QString ra = QFileInfo(a).canonicalFilePath();
    const QString rb = QFileInfo(b).canonicalFilePath();
    if (ra.isEmpty() || rb.isEmpty()) {
        return false;
    }
    // File systems on macOS and Windows usually ignore case, so Esportazioni and esportazioni
    // count as one there; elsewhere they are two.
    const Qt::CaseSensitivity confronto =
        sistema_corrente() == Sistema::Altro ? Qt::CaseSensitive : Qt::CaseInsensitive;
    return ra.compare(rb, confronto) == 0;
}

void migra_nome_file_cassa() {
    const QString radice = cartella_app();
    if (radice.isEmpty()) {
        return;
    }
    // Each folder is treated on its own. When both names are present neither is touched, so two
    // different workbooks stay side by side.
    for (const QString& cartella : {cartella_file_master(), radice}) {
        const QString vecchio = unisci_percorso(cartella, NOME_FILE_CASSA_VECCHIO);
        const QString nuovo = unisci_percorso(cartella, NOME_FILE_CASSA);
        if (e_file(vecchio) && !esiste_voce(nuovo)) {
            sposta(vecchio, nuovo);
        }
    }
}

void assicura_struttura_listino_generale() {
    const QString radice = cartella_app();
    // A linked folder that is not there now is left alone: no empty structure is built in its
    // place, and cartella_output keeps its value.
    if (radice.isEmpty() || !QFileInfo(radice).isDir()) {
        return;
    }
    const QString master = cartella_file_master();
    const QString backup = cartella_backup_listino();
    const QString esportazioni = cartella_esportazioni();
    try {
        crea_cartelle(master);
        crea_cartelle(backup);
        crea_cartelle(esportazioni);
    } catch (const ErroreIO&) {
        // The moves below create what they need; a folder that cannot be made stays missing.
    }
    // Renaming comes before moving: an old-named workbook in the root takes the current name here,
    // and the next moves carry it into Master. If both names lie in the root and Master is empty,
    // the current one goes first and the old one follows under its own name.
    migra_nome_file_cassa();
    sposta(unisci_percorso(radice, NOME_FILE_STANDALONE),
           unisci_percorso(master, NOME_FILE_STANDALONE));
    sposta(unisci_percorso(radice, NOME_FILE_CASSA), unisci_percorso(master, NOME_FILE_CASSA));
    if (!esiste_voce(unisci_percorso(master, NOME_FILE_CASSA))) {
        sposta(unisci_percorso(radice, NOME_FILE_CASSA_VECCHIO),
               unisci_percorso(master, NOME_FILE_CASSA));
    }
    sposta(unisci_percorso(radice, NOME_FILE_CASSA_VECCHIO),
           unisci_percorso(master, NOME_FILE_CASSA_VECCHIO));
    sposta(unisci_percorso(radice, NOME_FOTOGRAFIA_CASSA),
           unisci_percorso(master, NOME_FOTOGRAFIA_CASSA));
    unisci_cartella(unisci_percorso(radice, CARTELLA_BACKUP_VECCHIA), backup);
    unisci_cartella(unisci_percorso(radice, CARTELLA_ESPORTAZIONI_VECCHIA), esportazioni);
    // A second pass, for an old-named workbook that the moves have just brought into Master.
    migra_nome_file_cassa();
    if (config_testo(QStringLiteral("cartella_output")) != esportazioni) {
        modifica_config([&](Config& c) { c["cartella_output"] = a_json(esportazioni); });
    }
}

// ---- Dated backups of the working workbook ---------------------------------------------

namespace {

// Gives `origine`'s file the second name `destinazione` and makes the new name durable. False,
// with nothing made, where that is not possible (a file system without such names, another
// device) or not safe (a symbolic link, a file that has other names already, which could be
// changed in place through them): the caller copies then. Simulated failures are those of a
// copy.
bool secondo_nome(const QString& origine, const QString& destinazione) {
    controlla_guasto(OperazioneFile::Lettura, origine);
    controlla_guasto(OperazioneFile::Apertura, destinazione);
    controlla_guasto(OperazioneFile::Scrittura, destinazione);
    controlla_guasto(OperazioneFile::Sostituzione, destinazione);
    struct stat info {};
    // lstat looks at the name itself, not at what a symbolic link points to. Asking for a count of
    // 1 also means that a second backup, taken while the first still shares the file, becomes a
    // real copy.
    if (::lstat(QFile::encodeName(origine).constData(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_nlink != 1) {
        return false;
    }
    // link refuses a name that exists, so an earlier backup is not overwritten here. From now on
    // both names share one content: the workbook has to be replaced by a new file, since a write
    // in place would change the backup as well.
    if (::link(QFile::encodeName(origine).constData(),
               QFile::encodeName(destinazione).constData()) != 0) {
        return false;
    }
    // The new name is an entry of the folder, so it is the folder that is synced. A failure here
    // is ignored, because the backup already exists.
    const int cartella =
        ::open(QFile::encodeName(QFileInfo(destinazione).path()).constData(), O_RDONLY | O_CLOEXEC);
    if (cartella >= 0) {
        ::fsync(cartella);
        ::close(cartella);
    }
    return true;
}

} // namespace

// Raises when the copy fails, unlike crea_backup, so that a caller stops before changing the
// workbook; the result is empty when there is no workbook to save. Pruning follows the copy, so
// old backups go once the new one exists.
std::optional<QString> backup_listino_lavoro(ModoBackup modo) {
    const QString lavoro = percorso_listino_lavoro();
    if (!e_file(lavoro)) {
        return std::nullopt;
    }
    QString radice_nome = QFileInfo(lavoro).completeBaseName();
    if (radice_nome.isEmpty()) {
        radice_nome = QStringLiteral("Cassa");
    }
    const QString cartella = cartella_backup_listino();
    QString copia;
    try {
        crea_cartelle(cartella);
        // The format gives names such as Cassa_2026-10-24_101500, whose date and time
        // schema_backup can read back; a second backup in the same second gets _2.
        const QString base =
            radice_nome + QLatin1Char('_') + adesso().toString(QStringLiteral("yyyy-MM-dd_HHmmss"));
        copia = nome_libero(cartella, base, QStringLiteral(".xlsx"));
        if (modo == ModoBackup::Copia || !secondo_nome(lavoro, copia)) {
            copia_sicura(lavoro, copia);
        }
    } catch (const ErroreVelmora& e) {
        const QString nome = QFileInfo(lavoro).fileName();
        throw ErroreBackup(codice_di(e),
                           QStringLiteral("Non sono riuscito a salvare la copia di sicurezza di "
                                          "%1 in Backup, quindi non l'ho modificato.\n%2")
                               .arg(nome, e.testo()));
    }
    const std::vector<VoceBackup> voci = backup_in(cartella, prefissi_modalita());
    // The sizes are unsigned: without the comparison, having fewer backups than the limit would
    // wrap round to a huge count. With 3 more than the limit, the 3 oldest are up for removal.
    const std::size_t da_togliere =
        voci.size() > MAX_BACKUP_LISTINO ? voci.size() - MAX_BACKUP_LISTINO : 0;
    for (std::size_t i = 0; i < da_togliere; ++i) {
        // If the clock was set back, the new copy can sort among the oldest; it must survive its
        // own pruning.
        if (voci[i].percorso != copia) {
            rimuovi_silenzioso(voci[i].percorso);
        }
    }
    return copia;
}

// Ends the sharing that secondo_nome sets up. The same device and inode mean one file under two
// names; once the workbook has been replaced, or when the backup was a real copy, they differ and
// there is nothing to do.
void rendi_backup_indipendente(const QString& backup) {
    struct stat del_backup {};
    struct stat del_lavoro {};
    if (backup.isEmpty() || ::stat(QFile::encodeName(backup).constData(), &del_backup) != 0 ||
        ::stat(QFile::encodeName(percorso_listino_lavoro()).constData(), &del_lavoro) != 0 ||
        del_backup.st_dev != del_lavoro.st_dev || del_backup.st_ino != del_lavoro.st_ino) {
        return;
    }
    try {
        // Copying the file onto its own name relies on copia_sicura putting a new file in place,
        // which gives the backup an inode of its own. If that fails the backup's name is removed,
        // since it would change along with the workbook; the content stays under the workbook's
        // name.
        copia_sicura(backup, backup);
    } catch (...) {
        ::unlink(QFile::encodeName(backup).constData());
    }
}

QStringList elenco_backup_listino() {
    const QString nuova = cartella_backup_listino();
    if (nuova.isEmpty()) {
        return {};
    }
    std::vector<VoceBackup> voci = backup_in(nuova, tutti_i_prefissi());
    const QString vecchia = unisci_percorso(cartella_app(), CARTELLA_BACKUP_VECCHIA);
    // Copies that the migration could not move, for instance because their name was taken, are
    // still found in the older folder. When both paths lead to one folder it is not read twice,
    // which would list its files twice.
    if (QFileInfo(vecchia).isDir() && !stessa_voce(vecchia, nuova)) {
        QStringList visti;
        for (const VoceBackup& v : voci) {
            visti << QFileInfo(v.percorso).absoluteFilePath();
        }
        for (VoceBackup& v : backup_in(vecchia, tutti_i_prefissi())) {
            if (!visti.contains(QFileInfo(v.percorso).absoluteFilePath())) {
                voci.push_back(std::move(v));
            }
        }
    }
    std::stable_sort(voci.begin(), voci.end(),
                     [](const VoceBackup& a, const VoceBackup& b) { return prima_di(b, a); });
    QStringList percorsi;
    for (const VoceBackup& v : voci) {
        percorsi << v.percorso;
    }
    return percorsi;
}

QString etichetta_backup_listino(const QString& percorso) {
    static const char* const MESI[] = {"gen", "feb", "mar", "apr", "mag", "giu",
                                       "lug", "ago", "set", "ott", "nov", "dic"};
    const QString nome = QFileInfo(percorso).fileName();
    const QRegularExpressionMatch m = schema_backup().match(nome);
    if (!m.hasMatch()) {
        return nome;
    }
    const int mese = m.captured(3).toInt();
    // The pattern accepts any two digits, and the month is about to index MESI.
    if (mese < 1 || mese > 12) {
        return nome;
    }
    // Cassa_2026-10-24_101500.xlsx becomes "24 ott 2026, 10:15". Seconds and counter are left out,
    // so two backups of one minute read alike.
    return QStringLiteral("%1 %2 %3, %4:%5")
        .arg(QString::number(m.captured(4).toInt()), QLatin1String(MESI[mese - 1]), m.captured(2),
             m.captured(5), m.captured(6));
}

// The order matters: the chosen copy is set aside, the current workbook is backed up, and then it
// is replaced. If the backup raises, the workbook has not been touched. False means that nothing
// was restored; failures of these copies are raised to the caller.
bool ripristina_backup_listino(const QString& percorso_backup) {
    const QString lavoro = percorso_listino_lavoro();
    if (lavoro.isEmpty()) {
        return false;
    }
    if (!e_file(percorso_backup)) {
        messagebox().showwarning(
            QStringLiteral("Backup"),
            QStringLiteral("Non trovo più il backup «%1»: forse è stato spostato o eliminato.\n\n"
                           "Scegli un altro backup dall'elenco.")
                .arg(QFileInfo(percorso_backup).fileName()));
        return false;
    }
    try {
        crea_cartelle(QFileInfo(lavoro).path());
    } catch (const ErroreIO&) {
        // The copy below reports the real problem.
    }
    // The backup made just below prunes Backup, and the chosen copy may be the oldest there.
    const QString da_parte =
        percorso_temporaneo(QStringLiteral("ripristino_") + QFileInfo(percorso_backup).fileName());
    // The destructor removes the temporary copy on return and when one of the copies below raises.
    struct Pulizia {
        QString percorso;
        ~Pulizia() { QFile::remove(percorso); }
    } pulizia{da_parte};
    copia_con_attributi(percorso_backup, da_parte);
    if (e_file(lavoro)) {
        backup_listino_lavoro();
    }
    copia_sicura(da_parte, lavoro);
    return true;
}

// ---- Generic dated copies --------------------------------------------------------------

std::optional<QString> crea_backup(const QString& percorso) {
    // The whole job is best effort: an ErroreVelmora from any step becomes an empty result, and
    // the caller decides whether that matters.
    try {
        if (!e_file(percorso)) {
            return std::nullopt;
        }
        const auto [radice_nome, estensione] = dividi_estensione(QFileInfo(percorso).fileName());
        const QString cartella = cartella_backup_dati();
        crea_cartelle(cartella);
        const QString base =
            radice_nome + QLatin1Char('_') + adesso().toString(QStringLiteral("yyyyMMdd_HHmmss"));
        const QString copia = nome_libero(cartella, base, estensione);
        copia_sicura(percorso, copia);

        struct Copia {
            QString percorso;
            QString momento;
            qint64 contatore;
        };
        std::vector<Copia> copie;
        const QString inizio = radice_nome + QLatin1Char('_');
        const QStringList nomi = QDir(cartella).entryList(QDir::Files | QDir::Hidden);
        for (const QString& nome : nomi) {
            // A name shorter than its two ends together would make them overlap and give mid a
            // negative length.
            if (!nome.startsWith(inizio) || !nome.endsWith(estensione) ||
                nome.size() < inizio.size() + estensione.size()) {
                continue;
            }
            const QString mezzo =
                nome.mid(inizio.size(), nome.size() - inizio.size() - estensione.size());
            // For dati.json, dati_20261024_101500.json leaves 20261024_101500 and counts as a
            // copy; dati_vecchi_20261024_101500.json leaves vecchi_20261024_101500, which does not
            // match, so another file's copies are not pruned.
            const QRegularExpressionMatch m = schema_copia_generica().match(mezzo);
            if (m.hasMatch()) {
                const qint64 n = m.capturedLength(2) > 0 ? m.captured(2).left(15).toLongLong() : 1;
                copie.push_back({unisci_percorso(cartella, nome), m.captured(1), n});
            }
        }
        // The moment has a fixed width with the year first, so text order is time order.
        std::sort(copie.begin(), copie.end(), [](const Copia& a, const Copia& b) {
            return a.momento != b.momento ? a.momento < b.momento : a.contatore < b.contatore;
        });
        const std::size_t da_togliere =
            copie.size() > MAX_BACKUP_GENERICI ? copie.size() - MAX_BACKUP_GENERICI : 0;
        for (std::size_t i = 0; i < da_togliere; ++i) {
            if (copie[i].percorso != copia) {
                rimuovi_silenzioso(copie[i].percorso);
            }
        }
        return copia;
    } catch (const ErroreVelmora&) {
        return std::nullopt;
    }
}

// ---- Opening with the system -------------------------------------------------------------

std::pair<QString, QStringList> comando_apri(Sistema sistema, const QString& percorso) {
    switch (sistema) {
    case Sistema::MacOS:
        return {QStringLiteral("open"), {percorso}};
    case Sistema::Windows:
        // Separators spelled out: toNativeSeparators only knows the system it runs on.
        return {QStringLiteral("explorer"),
                {QString(percorso).replace(QLatin1Char('/'), QLatin1Char('\\'))}};
    case Sistema::Altro:
        break;
    }
    return {QStringLiteral("xdg-open"), {percorso}};
}

bool apri_file(const QString& percorso) {
    if (percorso.isEmpty() || !QFileInfo::exists(percorso)) {
        return false;
    }
    // An absolute path never begins with "-", so the opener cannot take it for an option.
    const auto [programma, argomenti] =
        comando_apri(sistema_corrente(), QFileInfo(percorso).absoluteFilePath());
    // Without an opener on PATH nothing is started: a child would only copy the whole
    // program's memory map to fail at once.
    if (QStandardPaths::findExecutable(programma).isEmpty()) {
        return false;
    }
    // True means that the opener was started, not that it managed to open the file.
    return QProcess::startDetached(programma, argomenti);
}

void apri_cartella_backup_listino() {
    const QString cartella = cartella_backup_listino();
    if (cartella.isEmpty()) {
        messagebox().showinfo(
            QStringLiteral("Backup"),
            QStringLiteral("Prima collega la cartella di Velmora: i backup stanno in Backup."));
        return;
    }
    try {
        crea_cartelle(cartella);
    } catch (const ErrorePermessi&) {
        // Caught ahead of ErroreIO so that a refused access gets its own message.
        messagebox().showerror(QStringLiteral("Accesso negato"), MESSAGGIO_PERMESSI());
        return;
    } catch (const ErroreIO& e) {
        messagebox().showerror(
            QStringLiteral("Errore"),
            QStringLiteral("Non riesco a creare la cartella Backup.\n%1").arg(e.testo()));
        return;
    }
    apri_file(cartella);
}

void apri_cartella_esportazioni() {
    QString cartella = cartella_esportazioni();
    if (cartella.isEmpty()) {
        cartella = config_testo(QStringLiteral("cartella_output"));
    }
    // Without a linked folder the stored cartella_output still serves. Unlike Backup, a missing
    // exports folder is not created here but answered with the message.
    if (cartella.isEmpty() || !QFileInfo(cartella).isDir()) {
        messagebox().showinfo(QStringLiteral("Esportazioni"),
                              QStringLiteral("Prima collega la cartella di Velmora: le "
                                             "esportazioni stanno in Esportazioni."));
        return;
    }
    apri_file(cartella);
}

// ---- Notices -----------------------------------------------------------------------------

void avviso_listino_vuoto() {
    if (in_modalita_cassa()) {
        messagebox().showinfo(
            QStringLiteral("Manca Cassa.xlsx"),
            QStringLiteral("Questa funzione serve quando Cassa.xlsx esiste già (il file completo "
                           "di Cassa in Cloud).\n\nUsa Importazione Intelligente (o Nuovo "
                           "listino), oppure carica l'export di Cassa in Cloud da «Sincronizza "
                           "con Cassa in Cloud»."));
        return;
    }
    const QString nome = nome_listino();
    messagebox().showinfo(QStringLiteral("Manca %1").arg(nome),
                          QStringLiteral("In Master non c'è ancora %1.\n\nUsa Importazione "
                                         "Intelligente oppure Nuovo listino.")
                              .arg(nome));
}

// True means that the workbook is missing and the user has been told, so a caller stops on true.
bool avvisa_se_manca_listino() {
    if (listino_lavoro_esiste()) {
        return false;
    }
    if (in_modalita_cassa()) {
        messagebox().showwarning(
            QStringLiteral("Manca Cassa.xlsx"),
            QStringLiteral("Nella cartella Master non c'è ancora Cassa.xlsx.\n\nCarica l'export "
                           "di Cassa in Cloud da «Sincronizza con Cassa in Cloud», oppure usa "
                           "Nuovo listino."));
        return true;
    }
    const QString nome = nome_listino();
    messagebox().showwarning(QStringLiteral("Manca %1").arg(nome),
                             QStringLiteral("Nella cartella Master non c'è ancora %1.\n\nUsa "
                                            "Nuovo listino oppure Importazione Intelligente.")
                                 .arg(nome));
    return true;
}

QString etichetta_listino_lavoro() {
    const QString nome = nome_listino();
    if (!listino_lavoro_esiste()) {
        return QStringLiteral("%1 non c'è ancora (usa Importazione Intelligente o Nuovo listino)")
            .arg(nome);
    }
    // The master data is asked for once the workbook is known to exist. A count of 0 leaves the
    // bare name; 120 adds "· 120 prodotti" after it.
    const int n = dati_master()->n_prodotti;
    if (n == 0) {
        return nome;
    }
    return QStringLiteral("%1 · %2 prodotti").arg(nome).arg(n);
}

// ---- Scans -------------------------------------------------------------------------------

QStringList file_excel_in_libreria(bool escludi_lavoro) {
    const QString radice = cartella_app();
    if (radice.isEmpty()) {
        return {};
    }
    QStringList risultato;
    QStringList visti;
    // Master is listed before the root, and the names are sorted within each folder, not across
    // the two.
    for (const QString& cartella : {cartella_file_master(), radice}) {
        if (!QFileInfo(cartella).isDir()) {
            continue;
        }
        QStringList nomi = QDir(cartella).entryList(QDir::Files | QDir::Hidden);
        std::sort(nomi.begin(), nomi.end());
        for (const QString& nome : nomi) {
            // Excel keeps a lock file beginning with ~$ beside a workbook it has open; it ends in
            // .xlsx but is no workbook. Hidden files are listed above and dropped here by their
            // leading dot.
            if (!(nome.endsWith(QLatin1String(".xlsx")) || nome.endsWith(QLatin1String(".xls"))) ||
                nome.startsWith(QLatin1Char('~')) || nome.startsWith(QLatin1Char('.'))) {
                continue;
            }
            // Drops the workbook names of both modes, wherever they lie, not just the workbook in
            // use.
            if (escludi_lavoro && e_file_cassa(nome)) {
                continue;
            }
            const QString percorso = unisci_percorso(cartella, nome);
            const QString chiave = QFileInfo(percorso).absoluteFilePath();
            if (!visti.contains(chiave)) {
                visti << chiave;
                risultato << percorso;
            }
        }
    }
    return risultato;
}

// ---- Highest numbered ID -------------------------------------------------------------------

qint64 max_id_per_prefisso(const QString& percorso, const QString& prefisso) {
    const QString p = prefisso.trimmed();
    // No prefix or no file counts as no IDs and gives 0, while a file that exists but is not a
    // readable workbook raises.
    if (p.isEmpty() || percorso.isEmpty() || !QFileInfo(percorso).isFile()) {
        return 0;
    }
    Libro libro = apri_libro(percorso, {.modo = ModoApertura::Flusso});
    Foglio* foglio = libro.cerca_foglio(QStringLiteral("Prodotti"));
    // A workbook without a Prodotti sheet is still searched, on its active sheet.
    if (foglio == nullptr) {
        foglio = &libro.foglio_attivo();
    }
    return max_id_per_prefisso(*foglio, p);
}

qint64 max_id_per_prefisso(const Foglio& ws, const QString& prefisso) {
    const QString p = prefisso.trimmed();
    if (p.isEmpty()) {
        return 0;
    }
    qint64 massimo = 0;
    // A sheet that breaks off part way raises: a maximum read from half the IDs is no maximum.
    LettoreRighe righe = ws.righe();
    while (righe.prossima()) {
        // Row 1 is passed over as the headings. An empty row is skipped as well, because front on
        // an empty list is undefined.
        if (righe.numero() < 2 || righe.valori().empty()) {
            continue;
        }
        const Valore& cella = righe.valori().front();
        if (cella.vuoto()) {
            continue;
        }
        // A cell that is not text is turned into text first, so an ID stored as a number can be
        // compared with the prefix too.
        const QString id = cella.e_testo() ? cella.testo() : testo_valore(cella);
        // With prefix ART, the cells ART7, art 12, ART-9 and XYZ50 give 12; the result stays 0
        // when none fits.
        if (const auto n = numero_id_con_prefisso(id, p); n && *n > massimo) {
            massimo = *n;
        }
    }
    return massimo;
}
