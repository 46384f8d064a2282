#pragma once

#include "catalogo/prodotti_master.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <initializer_list>
#include <optional>
#include <vector>

// The stock CSV files for Cassa in Cloud's stock imports ("Giacenze" sets each level,
// "Movimenti" adds or removes pieces): the product key, the save dialog and the write. The
// byte format is the exchange's (testo_csv_magazzino): UTF-8 with a byte-order mark, commas,
// one line feed per line, minimal quoting, numbers with a decimal point.

// The key modes of the two files built from the workbook.
inline const QString MODO_CSV_BARCODE = QStringLiteral("barcode");
inline const QString MODO_CSV_ID = QStringLiteral("id");

// The product's key: barcode 1 trimmed in barcode mode, the ID trimmed in ID mode.
QString csv_chiave(const RecordProdotto& r, const QString& modo);

// Where the stock file dialogs start: the linked folder's Esportazioni when it exists, else
// the user's home folder.
QString cartella_iniziale();

// The save dialog ("CSV" and "Tutti i file"), with ".csv" added when the chosen name does not
// end with it in any case; empty when cancelled.
QString scegli_percorso_csv(const QString& nome_proposto, const QString& titolo);

// Asks for the path and writes the file there (replacing one that exists, in one step). The
// path, or empty when cancelled or when the write failed (the user has been told).
QString salva_csv_con_scelta(const QString& nome_proposto, const QString& titolo,
                             const QStringList& intestazione,
                             const std::vector<QStringList>& righe);

// The bytes of a stock CSV built one row at a time, the same bytes as testo_csv_magazzino
// gives, without keeping the rows: a catalogue's worth of rows costs only its text.
class TestoCsvMagazzino {
public:
    explicit TestoCsvMagazzino(const QStringList& intestazione, std::size_t righe_previste = 0);
    void aggiungi(const QStringList& riga);
    // The same line from fields held elsewhere: no list and no quoted copy per field.
    void aggiungi(std::initializer_list<QStringView> riga);
    // A line of the levels file from its values: the key, the management flag ("true" or
    // "false") and the threshold and level in the csv_num form, with no text per number.
    void aggiungi_giacenza(QStringView chiave, bool attivo, std::optional<double> soglia,
                           std::optional<double> giacenza);
    int righe() const { return righe_; }
    const QByteArray& dati() const { return dati_; }

private:
    void aggiungi_campo(QStringView campo);
    QByteArray dati_;
    int righe_ = 0;
};

// The same dialog and write for bytes already built.
QString salva_csv_con_scelta(const QString& nome_proposto, const QString& titolo,
                             const TestoCsvMagazzino& testo);

// The current time as stock CSV rows carry it ("%Y-%m-%d %H:%M") and as the proposed file
// names carry it ("%Y%m%d-%H%M").
QString data_movimento_csv();
QString data_nome_csv();
