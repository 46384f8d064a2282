#pragma once

#include "catalogo/anagrafiche.h"
#include "piattaforma/valore.h"

#include <QString>
#include <QStringList>

#include <vector>

// What the registry pages show and ask, as data: the list-table columns and the form fields of
// each of the seven registry sheets, the fields each form shows in its main part, and the
// display text of a registry cell in a list table.

// Field types of a registry form.
inline const QString CAMPO_TESTO = QStringLiteral("testo");
inline const QString CAMPO_NUMERO = QStringLiteral("numero");
inline const QString CAMPO_BOOL = QStringLiteral("bool");
inline const QString CAMPO_NATURA = QStringLiteral("natura");
inline const QString CAMPO_SESSO = QStringLiteral("sesso");
inline const QString CAMPO_TIPOLOGIA = QStringLiteral("tipologia");

// How a new row gets its "ID".
inline const QString ID_UUID = QStringLiteral("uuid");
inline const QString ID_MANUALE = QStringLiteral("manuale");

// The title key of the second flag a "tipologia" field writes.
inline const QString CHIAVE_TIPOLOGIA_SERVIZIO =
    QStringLiteral("Tipologia di vendita \"Servizio\"");

// One column of a list table. The key is matched to the sheet's real title with trova_colonna.
struct ColonnaLista {
    QString chiave;
    QString intestazione;
    int larghezza = 0;
    friend bool operator==(const ColonnaLista&, const ColonnaLista&) = default;
};

// One field of a registry form. A required field's label ends in "*"; a fixed field can be
// filled only while the row is new.
struct CampoAnagrafica {
    QString chiave;
    QString etichetta;
    QString tipo = CAMPO_TESTO;
    bool obbligatorio = false;
    bool bloccato = false;
    friend bool operator==(const CampoAnagrafica&, const CampoAnagrafica&) = default;
};

// One field of a form, as the registry logic describes it and the form dialog draws it.
struct CampoModulo {
    QString col; // the sheet's column title: the key of the form's result
    QString chiave;
    QString etichetta;
    QString tipo = CAMPO_TESTO;
    bool obbligatorio = false;
    bool bloccato = false; // a text field that may not be changed
    bool in_vista = true;  // false: drawn under "Altri dettagli"
    Valore valore;         // true/false for CAMPO_BOOL, a text otherwise
    QStringList scelte;    // for CAMPO_NATURA, CAMPO_SESSO and CAMPO_TIPOLOGIA
};

struct SpecAnagrafica {
    QString foglio;
    QString etichetta;
    QString singolare;
    QString id; // ID_UUID or ID_MANUALE
    std::vector<ColonnaLista> colonne;
    std::vector<CampoAnagrafica> campi;
};

// The seven registry sheets, in the order the registry pages list them.
const std::vector<SpecAnagrafica>& SPEC_ANAGRAFICHE();
// The entry of a sheet, or null.
const SpecAnagrafica* spec_anagrafica(const QString& foglio);

// The field keys a sheet's form shows in its main part; an empty list means every field.
QStringList campi_anagrafica_in_vista(const QString& foglio);

// The fields of a sheet's form whose column the sheet has (sheets with noted titles included),
// in form order.
std::vector<CampoAnagrafica> campi_presenti(const Anagrafiche& a, const QString& foglio);

// What a list table shows for a registry cell, given the column's title key: "Sì"/"No" for
// truth values, the rate of the VAT row for "Aliquota IVA", the menu form of a nature, the
// product's description for "Prodotto" (looked up in `indice`), else the value as text.
QString testo_cella(const Anagrafiche& a, const QString& nome_colonna, const Valore& valore,
                    const std::vector<ProdottoIndice>& indice = {});
