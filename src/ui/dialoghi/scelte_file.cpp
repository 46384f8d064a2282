/*
 * Prepares Qt file dialogs, runs them and turns their outcome into plain paths. Each chooser
 * builds its dialog with nuovo_dialogo, sets its mode and gives it to esegui, which runs and
 * releases it; the dialog must not be used after that. The text helpers work without a dialog:
 * filtro_qt and proposta_salvataggio prepare what goes in, con_estensione completes the path that
 * comes out.
 */
#include "ui/dialoghi/scelte_file.h"

#include "ui/dialoghi/finestre.h"

#include <QDir>
#include <QFileDialog>
#include <QPointer>

namespace {

const QString TUTTI_I_FILE = QStringLiteral("Tutti i file (*)");

// Runs a file dialog set up by the caller and releases it; the chosen paths, empty when
// cancelled or when the dialog went away during its run.
QStringList esegui(QFileDialog* d) {
    // exec() runs a nested event loop in which the dialog can be destroyed, for instance with its
    // parent; the QPointer then turns null.
    QPointer<QFileDialog> dialogo = d;
    QStringList scelti;
    try {
        // The second test comes after exec() on purpose: only then is it known whether the dialog
        // still exists to be read.
        if (dialogo->exec() == QDialog::Accepted && dialogo != nullptr) {
            scelti = dialogo->selectedFiles();
        }
    } catch (...) {
        if (dialogo != nullptr) {
            rilascia_finestra(dialogo);
        }
        // The dialog is released on this path too, then the error goes on to the caller.
        throw;
    }
    if (dialogo != nullptr) {
        rilascia_finestra(dialogo);
    }
    return scelti;
}

QFileDialog* nuovo_dialogo(QWidget* parent, const QString& titolo, const QString& cartella,
                           const QString& filtro) {
    auto* dialogo = new QFileDialog(finestra_madre(parent), titolo, cartella, filtro);
    dialogo->setObjectName(QStringLiteral("DialogoFile"));
    return dialogo;
}

} // namespace

QString filtro_qt(const TipiFile& tipi) {
    if (tipi.empty()) {
        return TUTTI_I_FILE;
    }
    QStringList parti;
    // For example, the pair "Excel" and "*.xlsx;*.xls" gives "Excel (*.xlsx *.xls);;Tutti i file
    // (*)".
    for (const auto& [nome, schema] : tipi) {
        QString modelli = schema;
        modelli.replace(QLatin1Char(';'), QLatin1Char(' '));
        parti.append(nome + QStringLiteral(" (") + modelli + QLatin1Char(')'));
    }
    return parti.join(QStringLiteral(";;")) + QStringLiteral(";;") + TUTTI_I_FILE;
}

QString proposta_salvataggio(const QString& cartella, const QString& nome) {
    // filePath adds the separator where needed; an absolute `nome` comes back unchanged, without
    // the folder.
    return cartella.isEmpty() ? nome : QDir(cartella).filePath(nome);
}

QString con_estensione(const QString& percorso, const QString& estensione) {
    if (percorso.isEmpty() || estensione.isEmpty()) {
        return percorso;
    }
    // Only the last part is examined, so a dot in a folder name does not count. Without a slash
    // lastIndexOf gives -1, and mid(0) takes the whole text.
    const QString nome = percorso.mid(percorso.lastIndexOf(QLatin1Char('/')) + 1);
    // Leading dots belong to the name (".listino" has no extension), as a trailing lone dot
    // still counts as one.
    qsizetype inizio = 0;
    while (inizio < nome.size() && nome[inizio] == QLatin1Char('.')) {
        ++inizio;
    }
    // With ".xlsx", "listino" becomes "listino.xlsx" and ".listino" becomes ".listino.xlsx", while
    // "listino.v2" stays as it is because "v2" counts as its extension.
    const bool ha_estensione = nome.indexOf(QLatin1Char('.'), inizio) >= 0;
    return ha_estensione ? percorso : percorso + estensione;
}

QString scegli_file(QWidget* parent, const QString& titolo, const QString& filtro,
                    const QString& cartella) {
    QFileDialog* dialogo = nuovo_dialogo(parent, titolo, cartella, filtro);
    dialogo->setFileMode(QFileDialog::ExistingFile);
    dialogo->setAcceptMode(QFileDialog::AcceptOpen);
    const QStringList scelti = esegui(dialogo);
    return scelti.isEmpty() ? QString() : scelti.first();
}

QStringList scegli_file_multipli(QWidget* parent, const QString& titolo, const QString& filtro,
                                 const QString& cartella) {
    QFileDialog* dialogo = nuovo_dialogo(parent, titolo, cartella, filtro);
    dialogo->setFileMode(QFileDialog::ExistingFiles);
    dialogo->setAcceptMode(QFileDialog::AcceptOpen);
    return esegui(dialogo);
}

QString scegli_cartella(QWidget* parent, const QString& titolo, const QString& cartella) {
    // No name filter is passed, as folders are what is chosen.
    QFileDialog* dialogo = nuovo_dialogo(parent, titolo, cartella, {});
    dialogo->setFileMode(QFileDialog::Directory);
    dialogo->setOption(QFileDialog::ShowDirsOnly, true);
    dialogo->setAcceptMode(QFileDialog::AcceptOpen);
    const QStringList scelti = esegui(dialogo);
    return scelti.isEmpty() ? QString() : scelti.first();
}

QString salva_come(QWidget* parent, const QString& titolo, const QString& nome,
                   const QString& filtro) {
    // The proposal may be a bare name or a path: its folder opens, its name is proposed.
    QFileDialog* dialogo = nuovo_dialogo(parent, titolo, nome, filtro);
    // AnyFile accepts a name that does not exist yet, which a save needs.
    dialogo->setFileMode(QFileDialog::AnyFile);
    dialogo->setAcceptMode(QFileDialog::AcceptSave);
    const QStringList scelti = esegui(dialogo);
    return scelti.isEmpty() ? QString() : scelti.first();
}
