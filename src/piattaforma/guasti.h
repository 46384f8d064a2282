#pragma once

#include <QString>

#include <initializer_list>
#include <vector>

// The file operations that a test can make fail.
enum class OperazioneFile {
    Lettura,          // opening or reading a file
    Apertura,         // creating or opening a file for writing
    Scrittura,        // a write that stops half way (the content is partly written)
    Sostituzione,     // the rename that replaces a target, or the removal of a file
    CreazioneCartella // creating a folder
};

// Fault-injection seam. Tests run as root, where permission bits stop nothing, and cannot
// fill a disk on demand: while a GuastoSimulato lives, every file operation of the program
// of a listed kind on a path that contains `frammento` fails with the errno `codice`.
class GuastoSimulato {
public:
    GuastoSimulato(QString frammento, int codice,
                   std::initializer_list<OperazioneFile> operazioni = {});
    ~GuastoSimulato();
    GuastoSimulato(const GuastoSimulato&) = delete;
    GuastoSimulato& operator=(const GuastoSimulato&) = delete;

    // How many operations it has made fail so far.
    int volte() const;

private:
    int id_;
};

// Called by the program's file operations before the real work: raises the simulated
// error (ErrorePermessi or ErroreIO) when a live GuastoSimulato matches.
void controlla_guasto(OperazioneFile operazione, const QString& percorso);
