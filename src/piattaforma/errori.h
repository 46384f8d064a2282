#pragma once

#include <QString>

#include <exception>
#include <string>

// Base of the errors the program raises on purpose. The text is addressed to the user.
class ErroreVelmora : public std::exception {
public:
    explicit ErroreVelmora(QString testo);
    const QString& testo() const { return testo_; }
    const char* what() const noexcept override { return utf8_.c_str(); }
    // The kind shown before the message when a job fails without its own handler.
    virtual QString tipo() const { return QStringLiteral("ErroreVelmora"); }

private:
    QString testo_;
    std::string utf8_;
};

// A file that cannot be opened or read at all; its text is shown unchanged.
class ErroreFile : public ErroreVelmora {
public:
    using ErroreVelmora::ErroreVelmora;
    QString tipo() const override { return QStringLiteral("ErroreFile"); }
};

// A file past one of the limits that keep a reading bounded in time and memory (the cells of
// all its sheets, the size of a part once decompressed): its text says which.
class ErroreTroppoGrande : public ErroreFile {
public:
    using ErroreFile::ErroreFile;
};

// A count as the user reads it in a message: "10.000.000".
QString cifre_con_punti(long long n);

// The error of a file past a whole-file limit: "più di 10.000.000 celle in tutti i fogli" for
// `massimo` 10,000,000 and `cosa` "celle".
ErroreTroppoGrande errore_oltre_limite_file(long long massimo, const QString& cosa);

// The error of a file whose reading needed more memory than there is: that file fails alone,
// the program goes on.
ErroreFile errore_memoria_insufficiente(const QString& percorso);

// A failure of the operating system on a file or folder.
class ErroreIO : public ErroreVelmora {
public:
    ErroreIO(int codice, QString testo) : ErroreVelmora(std::move(testo)), codice_(codice) {}
    int codice() const { return codice_; }
    QString tipo() const override { return QStringLiteral("ErroreIO"); }

private:
    int codice_;
};

// The system refused access (EACCES, EPERM, EROFS): a file open in another program,
// a read-only place, a folder the user may not write.
class ErrorePermessi : public ErroreIO {
public:
    using ErroreIO::ErroreIO;
    QString tipo() const override { return QStringLiteral("ErrorePermessi"); }
};

bool codice_di_permesso(int codice);

// Italian description of an errno value, such as "Spazio su disco esaurito".
QString descrizione_errore_sistema(int codice);

// Raises ErrorePermessi for a refusal of access, else ErroreIO, with the text
// "<description>: '<path>'".
[[noreturn]] void solleva_errore_io(int codice, const QString& percorso);
