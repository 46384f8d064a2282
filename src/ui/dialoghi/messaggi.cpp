/*
 * Builds a modal message box, runs it and reports which button closed it. The information and
 * question functions all go through mostra_messaggio, which creates the box, waits for the user,
 * copies the answer and hands the box over for deferred deletion. A button is known by its text
 * alone: the click stores that text in risposta and the question functions compare it with the
 * texts they passed, so the texts within one box have to differ.
 */
#include "ui/dialoghi/messaggi.h"

#include "ui/componenti/base.h"
#include "ui/componenti/pulsanti.h"
#include "ui/dialoghi/finestre.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

// The comparison is exact: a kind written "Errore" with a capital gets the info icon.
IconaMessaggio icona_messaggio(const QString& tipo) {
    if (tipo == QLatin1String("avviso")) {
        return {QStringLiteral("avviso"), QStringLiteral("arancio")};
    }
    if (tipo == QLatin1String("errore")) {
        return {QStringLiteral("errore"), QStringLiteral("rosso")};
    }
    if (tipo == QLatin1String("domanda")) {
        return {QStringLiteral("guida"), QStringLiteral("marca")};
    }
    return {QStringLiteral("info"), QStringLiteral("marca")};
}

DialogoMessaggio::DialogoMessaggio(QWidget* parent, const QString& titolo, const QString& testo,
                                   const QString& tipo, const QStringList& testi_pulsanti,
                                   const std::optional<QString>& primario,
                                   const std::optional<QString>& pericolo)
    : QDialog(parent) {
    setObjectName(QStringLiteral("DialogoMessaggio"));
    setWindowTitle(titolo);
    setModal(true);
    // sizeHint reads these two bounds back, so changing them here also changes the width it
    // computes.
    setMinimumWidth(420);
    setMaximumWidth(560);

    auto* colonna = new QVBoxLayout(this);
    colonna->setContentsMargins(24, 22, 24, 18);
    colonna->setSpacing(16);

    auto* intestazione = new QHBoxLayout;
    intestazione->setSpacing(14);
    // Kept because sizeHint needs the spacing between icon and text.
    layout_intestazione_ = intestazione;
    const IconaMessaggio scelta = icona_messaggio(tipo);
    icona = new IconaTema(scelta.nome, scelta.colore, 28, this);
    intestazione->addWidget(icona, 0, Qt::AlignTop);
    auto* testi = new QVBoxLayout;
    testi->setSpacing(6);
    etichetta_titolo = new Etichetta(titolo, QStringLiteral("titolo_card"), this);
    // By default a label guesses whether its text is markup. Plain text shows any tags literally,
    // and it also matches sizeHint, which measures the raw characters.
    etichetta_titolo->setTextFormat(Qt::PlainText);
    testi->addWidget(etichetta_titolo);
    etichetta_testo = new Etichetta(testo, {}, this);
    etichetta_testo->setTextFormat(Qt::PlainText);
    etichetta_testo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    testi->addWidget(etichetta_testo);
    intestazione->addLayout(testi, 1);
    colonna->addLayout(intestazione);

    auto* fila = new QHBoxLayout;
    fila->addStretch(1);
    // Without a named primary button the last one is taken; with no buttons at all this is an
    // empty text and no default is set.
    const QString primo =
        primario.value_or(testi_pulsanti.isEmpty() ? QString() : testi_pulsanti.last());
    Pulsante* predefinito = nullptr;
    for (const QString& voce : testi_pulsanti) {
        QString ruolo = QStringLiteral("secondario");
        if (pericolo && voce == *pericolo) {
            ruolo = QStringLiteral("pericolo");
        } else if (voce == primo) {
            ruolo = QStringLiteral("primario");
        }
        auto* pulsante = new Pulsante(voce, ruolo, {}, this);
        // Tested apart from the role, so a danger button that is also the primary one still
        // becomes the default. If two buttons share the text, the first is kept.
        if (voce == primo && predefinito == nullptr) {
            predefinito = pulsante;
        }
        // The handler holds its own copy of the text, as the list belongs to the caller. The
        // answer is stored before accept ends the modal run; Esc or the window's close button
        // never gets here and leaves risposta empty.
        connect(pulsante, &QPushButton::clicked, this, [this, voce] {
            risposta = voce;
            accept();
        });
        fila->addWidget(pulsante);
        pulsanti.append(pulsante);
    }
    colonna->addLayout(fila);

    if (predefinito != nullptr) {
        predefinito->setDefault(true);
        predefinito->setFocus();
    }
}

// A wrapping text makes Qt choose the narrowest width allowed; a long text gets the width it
// needs up to the widest box instead, so that it takes fewer lines. Read when the box is shown,
// once the style sheet has given the labels their fonts.
QSize DialogoMessaggio::sizeHint() const {
    int riga_piu_lunga =
        etichetta_titolo->fontMetrics().horizontalAdvance(etichetta_titolo->text());
    const QFontMetrics metrica = etichetta_testo->fontMetrics();
    // Each line is measured alone, since the line breaks in the text already split it on screen.
    for (const QString& r : etichetta_testo->text().split(QLatin1Char('\n'))) {
        riga_piu_lunga = std::max(riga_piu_lunga, metrica.horizontalAdvance(r));
    }
    const QMargins margini = layout()->contentsMargins();
    const int contorno = margini.left() + margini.right() + icona->sizeHint().width() +
                         layout_intestazione_->spacing() + 2;
    // Qt keeps a window within two thirds of its screen: the height is taken at that width.
    int massima = maximumWidth();
    // On a screen with 780 usable pixels the limit drops from 560 to 520.
    if (const QScreen* schermo = screen()) {
        massima = std::min(massima, schermo->availableGeometry().width() * 2 / 3);
    }
    // With an icon 28 wide, contorno is 24 + 24 + 28 + 14 + 2 = 92. A longest line of 300 gives
    // 392, raised to 420; one of 400 gives 492; one of 700 gives 792, cut to 560 on a wide screen.
    // The minimum is applied last, so it wins even over a narrow screen's limit.
    const int larghezza = std::max(minimumWidth(), std::min(riga_piu_lunga + contorno, massima));
    // The height depends on how the text wraps, so it is asked of the layout for the width just
    // chosen.
    return {larghezza, layout()->totalHeightForWidth(larghezza)};
}

std::optional<QString> mostra_messaggio(QWidget* parent, const QString& titolo,
                                        const QString& testo, const QString& tipo,
                                        const QStringList& pulsanti,
                                        const std::optional<QString>& primario,
                                        const std::optional<QString>& pericolo) {
    // exec runs a nested event loop in which the parent, and the box with it, can be destroyed;
    // the QPointer then turns null instead of dangling.
    QPointer<DialogoMessaggio> dialogo = new DialogoMessaggio(finestra_madre(parent), titolo, testo,
                                                              tipo, pulsanti, primario, pericolo);
    std::optional<QString> risposta;
    try {
        dialogo->exec();
    } catch (...) {
        // An exception leaving the run must not leave the box behind: it is released if it still
        // exists, then the same exception goes on to the caller.
        if (dialogo != nullptr) {
            rilascia_finestra(dialogo);
        }
        throw;
    }
    // The box may have gone with its parent during the run: that is no choice.
    if (dialogo != nullptr) {
        risposta = dialogo->risposta;
        rilascia_finestra(dialogo);
    }
    return risposta;
}

void info(QWidget* parent, const QString& titolo, const QString& testo) {
    mostra_messaggio(parent, titolo, testo, QStringLiteral("info"), {QStringLiteral("OK")});
}

void avviso(QWidget* parent, const QString& titolo, const QString& testo) {
    mostra_messaggio(parent, titolo, testo, QStringLiteral("avviso"), {QStringLiteral("OK")});
}

void errore(QWidget* parent, const QString& titolo, const QString& testo) {
    mostra_messaggio(parent, titolo, testo, QStringLiteral("errore"), {QStringLiteral("OK")});
}

bool chiedi(QWidget* parent, const QString& titolo, const QString& testo, const QString& si,
            const QString& no, bool pericolo) {
    const auto risposta =
        mostra_messaggio(parent, titolo, testo, QStringLiteral("domanda"), {no, si}, si,
                         pericolo ? std::optional<QString>(si) : std::nullopt);
    // An empty optional never equals a text, so a box closed without a button counts as a no.
    return risposta == si;
}

bool chiedi_ok_annulla(QWidget* parent, const QString& titolo, const QString& testo) {
    const QString ok = QStringLiteral("OK");
    return mostra_messaggio(parent, titolo, testo, QStringLiteral("domanda"),
                            {QStringLiteral("Annulla"), ok}, ok) == ok;
}

// The result has three states, and an optional holding false is itself true in a condition:
// callers must look at the value inside, not just test the optional.
std::optional<bool> chiedi_si_no_annulla(QWidget* parent, const QString& titolo,
                                         const QString& testo) {
    const QString si = QStringLiteral("Sì");
    const QString no = QStringLiteral("No");
    const auto risposta = mostra_messaggio(parent, titolo, testo, QStringLiteral("domanda"),
                                           {QStringLiteral("Annulla"), no, si}, si);
    if (risposta == si) {
        return true;
    }
    if (risposta == no) {
        return false;
    }
    return std::nullopt;
}
