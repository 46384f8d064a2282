#pragma once

#include <QString>

#include <functional>
#include <vector>

class FinestraPrincipale;
class Pagina;

// The page register: every page key with the page behind it and its header title, in the
// order of registration, which is also the order in which the window asks its pages before
// closing.

// Builds the page of a key with the window as its only argument.
using CostruttorePagina = std::function<Pagina*(FinestraPrincipale*)>;

struct VoceRegistro {
    QString chiave;
    QString titolo;
    CostruttorePagina costruisci;
};

// The three pages the start-up registers itself: home, impostazioni, guida.
const std::vector<VoceRegistro>& pagine_di_avvio();
// The pages registra_tutte registers, iva to scelta.
const std::vector<VoceRegistro>& pagine_del_registro();
// The manual tools' pages: manuali, nuovo, ops_a, ops_b, ops_p, prezzi_modalita.
const std::vector<VoceRegistro>& pagine_strumenti();

// Builds and registers each page of the list, in order.
void registra_voci(FinestraPrincipale& finestra, const std::vector<VoceRegistro>& voci);

// Registers the pages of the register, then the manual tools (registra_strumenti). Called
// after the start-up registered its three pages; no constructor reads a file.
void registra_tutte(FinestraPrincipale& finestra);
void registra_strumenti(FinestraPrincipale& finestra);
