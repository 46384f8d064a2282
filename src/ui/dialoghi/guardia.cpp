/*
 * Turns caught exceptions into readable text and keeps them from leaving the interface code.
 * guardia runs an action and, from its catch block, passes the current exception to mostra_errore,
 * which words it with testo_errore and opens the box. The text functions rethrow the stored
 * pointer so that ordinary catch clauses can sort it by type.
 */
#include "ui/dialoghi/guardia.h"

#include "piattaforma/errori.h"
#include "ui/dialoghi/messaggi.h"

#include <QtGlobal>

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace {

// The readable name of a class ("std::runtime_error"), or its mangled name when it cannot be
// read.
QString nome_classe(const std::type_info& tipo) {
    int stato = 0;
    // The demangler returns a buffer taken with malloc, so it is released with free, not delete.
    std::unique_ptr<char, void (*)(void*)> leggibile(
        abi::__cxa_demangle(tipo.name(), nullptr, nullptr, &stato), std::free);
    return QString::fromUtf8(stato == 0 && leggibile ? leggibile.get() : tipo.name());
}

} // namespace

// The pointer must hold an exception: rethrowing a null one is undefined, a case testo_errore
// tests for first.
QString messaggio_errore(std::exception_ptr eccezione) {
    try {
        std::rethrow_exception(eccezione);
    } catch (const ErroreVelmora& e) {
        return e.testo();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Eccezione sconosciuta");
    }
}

bool accesso_negato(std::exception_ptr eccezione) {
    try {
        std::rethrow_exception(eccezione);
    } catch (const ErrorePermessi&) {
        return true;
    } catch (...) {
        return false;
    }
}

QString testo_errore(std::exception_ptr eccezione) {
    if (!eccezione) {
        return {};
    }
    try {
        std::rethrow_exception(eccezione);
    } catch (const ErroreVelmora& e) {
        return e.tipo() + QStringLiteral(": ") + e.testo();
    } catch (const std::exception& e) {
        // The reference is polymorphic, so typeid names the class really thrown: a
        // std::runtime_error carrying "x" reads "std::runtime_error: x".
        return nome_classe(typeid(e)) + QStringLiteral(": ") + QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Eccezione sconosciuta");
    }
}

void mostra_errore(QWidget* finestra, std::exception_ptr eccezione) {
    try {
        errore(finestra, QStringLiteral("Errore"), testo_errore(eccezione));
    } catch (...) {
        qWarning("Velmora: impossibile mostrare un errore");
    }
}

bool guardia(QWidget* finestra, const std::function<void()>& azione) {
    try {
        azione();
        return true;
    } catch (...) {
        mostra_errore(finestra, std::current_exception());
        return false;
    }
}
