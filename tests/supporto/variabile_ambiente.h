#pragma once

#include <QByteArray>
#include <QtGlobal>

// Sets an environment variable (an empty value included) for one test and gives it back its
// old value, or removes it, when the guard goes, so that a failed assertion never leaks it.
class VariabileAmbienteTest {
public:
    VariabileAmbienteTest(const char* nome, const QByteArray& valore)
        : nome_(nome), c_era_(qEnvironmentVariableIsSet(nome)), vecchio_(qgetenv(nome)) {
        qputenv(nome_, valore);
    }
    ~VariabileAmbienteTest() {
        if (c_era_) {
            qputenv(nome_, vecchio_);
        } else {
            qunsetenv(nome_);
        }
    }
    VariabileAmbienteTest(const VariabileAmbienteTest&) = delete;
    VariabileAmbienteTest& operator=(const VariabileAmbienteTest&) = delete;

private:
    const char* nome_;
    bool c_era_;
    QByteArray vecchio_;
};
