#pragma once

#include "prodotti/scorrimento.h"
#include "ui/dialoghi/modulo.h"

#include <QString>

#include <array>
#include <optional>
#include <vector>

class Etichetta;
class Pulsante;
class QGridLayout;
class QHBoxLayout;

// "Correggi a scorrimento": the review cards one at a time, each with its product (or the
// colliding products side by side), one input and the buttons that decide it. Nothing is
// written here: once accepted, decisioni() gives what to write.
class DialogoScorrimento : public DialogoModulo {
    Q_OBJECT
public:
    DialogoScorrimento(QWidget* parent, std::vector<SchedaScorrimento> schede);

    // The choices stored on the cards, in card order, skipped cards left out.
    std::vector<DecisioneScorrimento> decisioni() const;

    // Shows card `i` with its stored choice.
    void mostra(std::size_t i);
    std::size_t indice() const { return indice_; }

    Etichetta* lbl_progresso;
    Etichetta* lbl_titolo;
    QWidget* pannello;
    // Names and values of the product panel's rows: Descrizione, Prezzo, Costo, Promo,
    // Barcode, Codice fornitore.
    std::array<Etichetta*, 6> nomi_pannello{};
    std::array<Etichetta*, 6> valori_pannello{};
    QWidget* box_coppia;
    Etichetta* lbl_confronto;
    Etichetta* lbl_campo;
    CampoTesto* campo;
    Etichetta* lbl_avviso;
    Tendina* menu;
    Etichetta* lbl_errore;
    Pulsante* btn_indietro;
    Pulsante* btn_salta;
    Pulsante* btn_regolare;
    Pulsante* btn_elimina;

private:
    const SchedaScorrimento& scheda() const { return schede_[indice_]; }
    void riempi_pannello(const SchedaScorrimento& s);
    void riempi_coppia(const SchedaScorrimento& s);
    void riempi_campo(const SchedaScorrimento& s);
    void ripristina(const SchedaScorrimento& s, const DecisioneScorrimento& d);
    void aggiorna_avviso_barcode();
    // True when the card's input holds nothing chosen or typed.
    bool input_vuoto() const;
    void avanti();
    void salta();
    void segna_regolare();
    void segna_elimina();
    void indietro();
    // Stores `scelta` on the current card and shows the next one, or accepts after the last.
    void prosegui(std::optional<DecisioneScorrimento> scelta);

    std::vector<SchedaScorrimento> schede_;
    std::vector<std::optional<DecisioneScorrimento>> scelte_;
    std::size_t indice_ = 0;
    QHBoxLayout* riga_coppia_ = nullptr;
};
