#pragma once

#include "core/porte.h"

#include <QString>
#include <QStringList>

class QWidget;

// The file and folder choosers: the platform's dialogs through Qt, placed by the dialog parent
// rule and released after their run like every dialog. A cancelled chooser gives an empty
// text (an empty list for several files).

// A Qt filter for a file-type list: "label (patterns)" for each pair, semicolons between
// patterns turned into blanks, joined with ";;" and followed by ";;Tutti i file (*)"; an empty
// list gives "Tutti i file (*)" alone.
QString filtro_qt(const TipiFile& tipi);

// The proposal of a save chooser: `cartella` joined with `nome` when a folder is given, else
// `nome`.
QString proposta_salvataggio(const QString& cartella, const QString& nome);

// `percorso` with `estensione` (given with its dot, ".xlsx") appended when the file name has
// no extension of its own; unchanged when either is empty.
QString con_estensione(const QString& percorso, const QString& estensione);

QString scegli_file(QWidget* parent, const QString& titolo = QStringLiteral("Scegli il file"),
                    const QString& filtro = QStringLiteral("Tutti i file (*)"),
                    const QString& cartella = {});

QStringList scegli_file_multipli(QWidget* parent,
                                 const QString& titolo = QStringLiteral("Scegli i file"),
                                 const QString& filtro = QStringLiteral("Tutti i file (*)"),
                                 const QString& cartella = {});

QString scegli_cartella(QWidget* parent,
                        const QString& titolo = QStringLiteral("Scegli la cartella"),
                        const QString& cartella = {});

// `nome`: the proposed file name or path.
QString salva_come(QWidget* parent, const QString& titolo = QStringLiteral("Salva"),
                   const QString& nome = {},
                   const QString& filtro = QStringLiteral("Tutti i file (*)"));
