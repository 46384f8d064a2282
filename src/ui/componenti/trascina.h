#pragma once

#include <QFrame>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class Etichetta;
class IconaTema;
class Pillola;
class Pulsante;
class QMimeData;

// Files reach the program dragged from the file manager or chosen in a file dialog; both roads
// end in the same signal, `file_scelti`, and a refused drop in `rifiutato` with its message.

// Accepted extensions, lower case with the leading point; pages pass one group or a sum.
inline const QStringList EXCEL = {QStringLiteral(".xlsx"), QStringLiteral(".xlsm"),
                                  QStringLiteral(".xls")};
inline const QStringList CSV = {QStringLiteral(".csv")};
inline const QStringList PDF = {QStringLiteral(".pdf")};
inline const QStringList XML = {QStringLiteral(".xml"), QStringLiteral(".p7m")};
// The supplier price lists: the default of every zone.
inline const QStringList LISTINI = EXCEL + CSV + PDF;

// The local file paths among the dragged data's URLs, in their order.
QStringList percorsi_da_mime(const QMimeData* dati);

// What a drop or a choice hands on: the accepted paths and, when something was refused or
// left out, the message that says so.
struct EsitoRilascio {
    QStringList accettati;
    std::optional<QString> messaggio;
    friend bool operator==(const EsitoRilascio&, const EsitoRilascio&) = default;
};

// Sorts dropped paths into the files a zone takes and the message about the rest.
EsitoRilascio valuta_rilascio(const QStringList& percorsi, const QStringList& estensioni = LISTINI,
                              bool multipli = false);

// "File supportati (*.xlsx *.xls …);;Tutti i file (*)".
QString filtro_dialogo(const QStringList& estensioni);

// The drop panel: dashed border, icon, title, hint, the accepted formats as pills, and a button
// that opens the file dialog; also in a compact and a one-line form.
class ZonaTrascina : public QFrame {
    Q_OBJECT
public:
    explicit ZonaTrascina(const QString& titolo = QStringLiteral("Trascina qui un file"),
                          const QString& sottotitolo = {}, const QStringList& estensioni = LISTINI,
                          bool multipli = false,
                          const QString& testo_pulsante = QStringLiteral("Scegli file"),
                          const QString& icona = QStringLiteral("trascina"), bool compatta = false,
                          bool essenziale = false, QWidget* parent = nullptr);

    // Asks the file dialog port for one file, or several when `multipli` is on; nothing when
    // the zone is disabled or the choice was cancelled.
    void scegli();
    // Replaces what is given; a hint is shown only when not empty (the one-line form always
    // shows it).
    void imposta_testi(const std::optional<QString>& titolo = std::nullopt,
                       const std::optional<QString>& sottotitolo = std::nullopt);

    Pulsante* pulsante;
    Etichetta* sottotitolo;
    Etichetta* titolo;
    IconaTema* icona;
    QList<Pillola*> pillole;
    QStringList estensioni;
    bool multipli;

signals:
    void file_scelti(const QStringList& percorsi);
    void rifiutato(const QString& messaggio);

protected:
    void dragEnterEvent(QDragEnterEvent* evento) override;
    void dragMoveEvent(QDragMoveEvent* evento) override;
    void dragLeaveEvent(QDragLeaveEvent* evento) override;
    void dropEvent(QDropEvent* evento) override;

private:
    void segna(bool sopra, bool errore);
    // Marks the zone for data being dragged over it; false when the data is to be refused.
    bool valuta_trascinamento(const QMimeData* dati);

    bool essenziale_;
};

// Makes a whole widget take dropped files (the zones inside it go on working by themselves).
// It becomes the widget's child and event filter, and has no look of its own.
class AscoltaRilasci : public QObject {
    Q_OBJECT
public:
    explicit AscoltaRilasci(QWidget* widget, const QStringList& estensioni = LISTINI,
                            bool multipli = false);

    QStringList estensioni;
    bool multipli;

signals:
    void file_scelti(const QStringList& percorsi);
    void rifiutato(const QString& messaggio);

protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

private:
    QWidget* widget_;
};
