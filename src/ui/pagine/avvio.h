#pragma once

#include "aggiornamenti/manifesto.h"
#include "ui/aggiornamento.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class FinestraPrincipale;
class QApplication;

// The entry's two roles and the interface's start-up.

// ---- Worker dispatch -------------------------------------------------------------------------

enum class Lavoratore { Lettura, Ocr };

struct Smistamento {
    Lavoratore lavoratore;
    QStringList argomenti; // program, input file, output file
    friend bool operator==(const Smistamento&, const Smistamento&) = default;
};

// A worker run when the arguments hold at least program, flag, input and output and the flag
// is "--lavoratore-lettura" or "--lavoratore-ocr": the worker gets (program, input, output),
// anything after the output dropped. Nothing otherwise: the interface starts. Pure.
std::optional<Smistamento> smista_lavoratore(const QStringList& argomenti);

// The process's arguments as texts, without any application object.
QStringList argomenti_processo(int argc, char** argv);

// Runs a worker: no settings, no data-folder preparation, no window. Its exit code.
int esegui_lavoratore(const Smistamento& smistamento);

// Runs the worker the arguments ask for and gives its exit code; nothing when the arguments
// ask for the interface.
std::optional<int> come_lavoratore(int argc, char** argv);

// ---- Interface start-up ----------------------------------------------------------------------

// What the start-up takes from outside, replaceable by tests.
struct OpzioniAvvio {
    // The update check; by default the build's (controlla()).
    std::function<std::optional<Novita>()> controllo;
    // How the update dialog and card install and quit; by default the real install and
    // QCoreApplication::quit.
    Installatore installatore;
    Uscita uscita;
};

struct Interfaccia {
    QApplication* applicazione = nullptr;
    std::unique_ptr<FinestraPrincipale> finestra;
    QString primo_passo; // "scelta" or "home"
};

// The theme from the settings, not applied yet.
void tema_da_config();

// The main window with every page registered: home, impostazioni, guida, then the register.
std::unique_ptr<FinestraPrincipale> crea_finestra();

// Opens the first page: "scelta" without history when no folder is linked, else "home".
QString apri_primo_passo(FinestraPrincipale& finestra);

// The interface's start, in order: quarantine, application (the existing one, else a new one
// on argc/argv, owned by the caller), Qt's Italian catalogue, names and icon, the core's start,
// theme, update check, the important update's dialog, the window, the ports, the first page, show,
// the update card, and 300 ms later the first read of the working workbook. Nothing when the start
// ends before any window (an important update left with "Esci", or an install that quits).
std::optional<Interfaccia> avvia_interfaccia(int& argc, char** argv,
                                             const OpzioniAvvio& opzioni = {});

// The delay of the first read, after the window opened on "home"; its timer is the window's
// child "prima_lettura" until it fires.
inline constexpr int RITARDO_PRIMA_LETTURA_MS = 300;
