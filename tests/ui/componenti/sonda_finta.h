#pragma once

#include "ui/tema/sonda_schema.h"

// A desktop whose scheme the test switches by hand.
class SondaFinta : public SondaSchemaColori {
public:
    std::optional<bool> scuro() const override { return scuro_; }
    void passa_a(std::optional<bool> scuro) {
        scuro_ = scuro;
        emit cambiato();
    }

private:
    std::optional<bool> scuro_ = false;
};
