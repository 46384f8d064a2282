/*
 * Builds the style sheet of the whole interface by filling one text template with a palette, a
 * font family, icon paths and sizes. The text goes through three passes in a fixed order: scaled
 * font sizes, then named placeholders, then the joining of numbers with their unit. Each pass
 * reads the result of the one before, so changing the order changes the sheet. The control heights
 * come from small functions that other code can call too, to get the same numbers the sheet uses.
 */
#include "ui/tema/qss.h"

#include "ui/tema/token.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

// Between selectors of equal weight the later rule wins, so order matters: a pressed button is
// usually hovered too, and `:pressed` shows because it follows `:hover`. The focus rules widen the
// border from 1 to 2 px and take that pixel off the side padding: 1 + 16 = 2 + 15, so a button's
// text does not shift sideways. Selectors on properties such as `ruolo` or `attivo` are matched
// when a widget is polished; a property changed later needs a new polish. A placeholder that
// costruisci_qss has no value for stays in the sheet as written.
const QString MODELLO = QStringLiteral(R"QSS(
* { font-family: "@famiglia"; font-size: @px(13)px; color: @testo; outline: 0; }
QMainWindow, QDialog, QWidget#Finestra { background: @sfondo; }
QWidget#Pagina, QScrollArea#Pagina, QScrollArea#Pagina > QWidget > QWidget { background: transparent; }
QScrollArea { border: none; background: transparent; }
QToolTip { background: @testo; color: @sfondo; border: none; padding: 6px 9px; border-radius: 6px; font-size: @px(12)px; }
QLabel { background: transparent; }
QLabel[ruolo="titolo_pagina"] { font-size: @px(26)px; font-weight: 700; }
QLabel[ruolo="titolo_card"] { font-size: @px(16)px; font-weight: 600; }
QLabel[ruolo="sottotitolo"] { font-size: @px(14)px; font-weight: 500; }
QLabel[ruolo="secondario"] { font-size: @px(12)px; color: @tenue; }
QLabel[ruolo="sezione"] { font-size: @px(11)px; font-weight: 600; color: @tenue; letter-spacing: 1px; }
QLabel[ruolo="numero"] { font-size: @px(30)px; font-weight: 700; }
QLabel[ruolo="verde"] { color: @verde; }
QLabel[ruolo="rosso"] { color: @rosso; }
QLabel[ruolo="arancio"] { color: @arancio; }

QFrame[scheda="true"] { background: @card; border: 1px solid @bordo; border-radius: @r_l px; }
QFrame[scheda="true"][cliccabile="true"]:enabled:hover { background: @card_hover; border: 1px solid @marca; }
QFrame[scheda="true"][cliccabile="true"]:disabled { background: @sfondo; }
QFrame[badge="false"] { background: @riga_alterna; border: none; border-radius: @r_m px; }
QLabel:disabled { color: @tenue2; }
QFrame[scheda="piatta"] { background: @card; border: 1px solid @bordo; border-radius: @r_m px; }
QFrame[linea="true"] { background: @bordo; border: none; max-height: 1px; min-height: 1px; }
QFrame[badge="true"] { background: @marca_tenue; border: none; border-radius: @r_m px; }
QFrame[pannello="registro"] { background: @card; border: 1px solid @bordo; border-radius: @r_m px; }
QLabel[pillola="neutra"] { border-radius: 9px; padding: 2px 9px; font-size: @px(11)px; font-weight: 600; background: @riga_alterna; color: @tenue; }
QLabel[pillola="ok"] { border-radius: 9px; padding: 2px 9px; font-size: @px(11)px; font-weight: 600; background: @verde_tenue; color: @verde; }
QLabel[pillola="errore"] { border-radius: 9px; padding: 2px 9px; font-size: @px(11)px; font-weight: 600; background: @rosso_tenue; color: @rosso; }
QLabel[pillola="avviso"] { border-radius: 9px; padding: 2px 9px; font-size: @px(11)px; font-weight: 600; background: @arancio_tenue; color: @arancio; }
QLabel[pillola="marca"] { border-radius: 9px; padding: 2px 9px; font-size: @px(11)px; font-weight: 600; background: @marca_tenue; color: @marca; }

QPushButton { background: @card; border: 1px solid @bordo_forte; border-radius: @r_m px; padding: 0 16px; min-height: @h_pulsante px; font-weight: 500; }
QPushButton:hover { background: @card_hover; border-color: @marca; }
QPushButton:pressed { background: @marca_tenue; }
QPushButton:disabled { color: @tenue2; border-color: @bordo; background: @sfondo; }
QPushButton:focus { border: 2px solid @marca; padding: 0 15px; }
QPushButton[ruolo="primario"] { background: @marca; color: @su_marca; border: 1px solid @marca; font-weight: 600; }
QPushButton[ruolo="primario"]:hover { background: @marca_hover; border-color: @marca_hover; }
QPushButton[ruolo="primario"]:pressed { background: @marca_premuto; }
QPushButton[ruolo="primario"]:disabled { background: @bordo; color: @tenue2; border-color: @bordo; }
QPushButton[ruolo="pericolo"] { background: @rosso_tenue; color: @rosso; border: 1px solid @rosso; font-weight: 600; }
QPushButton[ruolo="pericolo"]:hover { background: @rosso; color: #FFFFFF; }
QPushButton[ruolo="contorno"] { background: @card; color: @testo; border: 1.5px solid @marca; font-weight: 600; }
QPushButton[ruolo="contorno"]:hover { background: @card_hover; border-color: @marca_hover; }
QPushButton[ruolo="contorno"]:pressed { background: @marca_tenue; }
QPushButton[ruolo="contorno"]:disabled { background: @sfondo; color: @tenue2; border-color: @bordo; }
QPushButton[ruolo="testo"] { background: transparent; border: none; color: @marca; padding: 0 10px; }
QPushButton[ruolo="testo"]:hover { background: @marca_tenue; }
QPushButton[ruolo="icona"] { background: transparent; border: none; border-radius: @r_m px; padding: 0; min-width: @h_pulsante px; max-width: @h_pulsante px; }
QPushButton[ruolo="icona"]:hover { background: @marca_tenue; }
QPushButton[ruolo="scheda"] { background: transparent; border: none; border-radius: @r_s px; padding: 6px 14px; color: @tenue; min-height: 0; }
QPushButton[ruolo="scheda"]:hover { color: @testo; background: @riga_alterna; }
QPushButton[ruolo="scheda"][attivo="true"] { background: @marca_tenue; color: @marca; font-weight: 600; }
QPushButton[ruolo="segmento"] { background: transparent; border: none; border-radius: @r_s px; padding: 0 14px; min-height: @h_segmento px; color: @tenue; font-weight: 500; }
QPushButton[ruolo="segmento"]:hover { color: @testo; }
QPushButton[ruolo="segmento"][attivo="true"] { background: @card; color: @testo; font-weight: 600; border: 1px solid @bordo; }
QPushButton[ruolo="segmento"]:disabled, QPushButton[ruolo="segmento"][attivo="true"]:disabled { color: @tenue2; background: transparent; border: none; font-weight: 500; }
QFrame[segmenti="true"] { background: @riga_alterna; border: 1px solid @bordo; border-radius: @r_m px; }
QFrame[segmentoMenu="true"] { background: transparent; border: none; border-radius: @r_s px; }
QFrame[segmentoMenu="true"][attivo="true"] { background: @card; border: 1px solid @bordo; }
QPushButton[ruolo="segmento"][nelMenu="true"], QPushButton[ruolo="segmento"][nelMenu="true"]:hover, QPushButton[ruolo="segmento"][nelMenu="true"]:pressed, QPushButton[ruolo="segmento"][nelMenu="true"]:focus, QPushButton[ruolo="segmento"][nelMenu="true"][attivo="true"] { background: transparent; border: none; padding: 0 2px 0 14px; color: @tenue; font-weight: 500; }
QPushButton[ruolo="segmento"][nelMenu="true"]:hover, QPushButton[ruolo="segmento"][nelMenu="true"][attivo="true"] { color: @testo; font-weight: 600; }
QPushButton[ruolo="frecciaSegmento"], QPushButton[ruolo="frecciaSegmento"]:hover, QPushButton[ruolo="frecciaSegmento"]:pressed, QPushButton[ruolo="frecciaSegmento"]:focus, QPushButton[ruolo="frecciaSegmento"][attivo="true"] { background: transparent; border: none; padding: 0 8px 0 0; min-height: @h_segmento px; min-width: 22px; max-width: 28px; color: @tenue; font-weight: 600; }
QPushButton[ruolo="frecciaSegmento"]:hover, QPushButton[ruolo="frecciaSegmento"][attivo="true"] { color: @testo; }

QLineEdit, QSpinBox, QDoubleSpinBox, QComboBox, QTextEdit, QPlainTextEdit { background: @campo; border: 1px solid @bordo_forte; border-radius: @r_m px; padding: 0 10px; min-height: @h_campo px; selection-background-color: @selezione; selection-color: @testo; }
QTextEdit, QPlainTextEdit { padding: 8px 10px; }
QLineEdit:focus, QSpinBox:focus, QDoubleSpinBox:focus, QComboBox:focus, QTextEdit:focus, QPlainTextEdit:focus { border: 2px solid @marca; padding: 0 9px; }
QTextEdit:focus, QPlainTextEdit:focus { padding: 7px 9px; }
QLineEdit:disabled, QComboBox:disabled { color: @tenue2; background: @sfondo; }
QLineEdit[errore="true"] { border: 2px solid @rosso; }
QComboBox::drop-down { border: none; width: 26px; }
QComboBox::down-arrow { image: url("@icona_giu"); width: 14px; height: 14px; }
QComboBox QAbstractItemView { color: @testo; background: @card; border: 1px solid @bordo_forte; border-radius: @r_m px; padding: 4px; selection-background-color: @marca; selection-color: @su_marca; outline: 0; }
QComboBox QAbstractItemView::item { color: @testo; min-height: 28px; padding: 4px 12px; }
QComboBox QAbstractItemView::item:selected { background: @marca; color: @su_marca; }
QCheckBox, QRadioButton { spacing: 8px; background: transparent; }
QCheckBox::indicator { width: 18px; height: 18px; border-radius: 5px; border: 1.5px solid @bordo_forte; background: @campo; }
QCheckBox::indicator:hover { border-color: @marca; }
QCheckBox::indicator:checked { background: @marca; border-color: @marca; image: url("@icona_spunta"); }
QRadioButton::indicator { width: 18px; height: 18px; border-radius: 9px; border: 1.5px solid @bordo_forte; background: @campo; image: none; }
QRadioButton::indicator:hover { width: 18px; height: 18px; border-radius: 9px; border: 1.5px solid @marca; background: @campo; image: none; }
QRadioButton::indicator:checked, QRadioButton::indicator:checked:hover { width: 18px; height: 18px; border-radius: 9px; border: none; background: @marca; image: none; }

QTableView, QTreeView, QListView { background: @card; alternate-background-color: @riga_alterna; border: 1px solid @bordo; border-radius: @r_m px; gridline-color: transparent; selection-background-color: @selezione; selection-color: @testo; }
QTableView::item { padding: 4px 8px; border: none; }
QTableView::indicator { width: 18px; height: 18px; border-radius: 5px; border: 1.5px solid @bordo_forte; background: @campo; }
QTableView::indicator:checked { background: @marca; border-color: @marca; image: url("@icona_spunta"); }
QTableView::item:selected { background: @selezione; color: @testo; }
QHeaderView { background: transparent; }
QHeaderView::section { background: @card; color: @tenue; border: none; border-bottom: 1px solid @bordo; padding: 8px 10px; font-weight: 600; font-size: @px(12)px; }
QTableCornerButton::section { background: @card; border: none; }
QScrollBar:vertical { background: transparent; width: 12px; margin: 2px; }
QScrollBar:horizontal { background: transparent; height: 12px; margin: 2px; }
QScrollBar::handle:vertical { background: @bordo_forte; border-radius: 4px; min-height: 36px; margin: 0 2px; }
QScrollBar::handle:horizontal { background: @bordo_forte; border-radius: 4px; min-width: 36px; margin: 2px 0; }
QScrollBar::handle:vertical:hover, QScrollBar::handle:horizontal:hover { background: @tenue2; }
QScrollBar::add-line, QScrollBar::sub-line, QScrollBar::add-page, QScrollBar::sub-page { background: none; border: none; width: 0; height: 0; }
QProgressBar { background: @riga_alterna; border: none; border-radius: 4px; max-height: 8px; min-height: 8px; text-align: center; color: transparent; }
QProgressBar::chunk { background: @marca; border-radius: 4px; }
QMenu { background: @card; border: 1px solid @bordo_forte; border-radius: @r_m px; padding: 6px; }
QMenu::item { padding: 7px 22px 7px 14px; border-radius: 6px; }
QMenu::item:selected { background: @marca_tenue; color: @marca; }
QMenu::separator { height: 1px; background: @bordo; margin: 5px 8px; }

QFrame#ZonaTrascina { background: @card; border: 2px dashed @bordo_forte; border-radius: @r_xl px; }
QFrame#ZonaTrascina[sopra="true"] { background: @marca_tenue; border: 2px dashed @marca; }
QFrame#ZonaTrascina[errore="true"] { background: @rosso_tenue; border: 2px dashed @rosso; }
QFrame#ZonaTrascina:disabled { background: @sfondo; border: 2px dashed @bordo; }
QFrame#ZonaTrascina:disabled QLabel[pillola="neutra"] { color: @tenue2; background: @sfondo; }
QFrame#Toast { background: @testo; border-radius: @r_m px; }
QFrame#Toast QLabel { color: @sfondo; background: transparent; }
QFrame#VeloAttesa { background: rgba(0, 0, 0, 90); }
QFrame#PannelloAttesa { background: @card; border: 1px solid @bordo; border-radius: @r_l px; }
QFrame#AvvisoAggiornamento { background: @card; border: 1px solid @bordo; border-radius: @r_l px; }
)QSS");

namespace {

// Heights are scaled from the medium size up, never down.
int altezza(double base, double meno, double scala) {
    const double k = std::max(scala, 1.0);
    // `meno` comes off after scaling because it stands for pixels that do not grow with the text,
    // such as the borders that a style sheet's min-height leaves out.
    return static_cast<int>(std::lround(base * k - meno));
}

} // namespace

int altezza_pulsante(double scala) {
    return altezza(ALTEZZA_PULSANTE, 2, scala);
}
// At 1.0 this gives 32, and the field's two 1 px borders make it 34 again. At 1.22 it is 41.48 − 2
// = 39.48, so 39.
int altezza_campo(double scala) {
    return altezza(ALTEZZA_CAMPO, 2, scala);
}
// Starts from the button height, so segments grow in step with buttons: 26 at 1.0, and 43.92 − 10
// = 33.92, so 34, at 1.22. The `segmento` and `frecciaSegmento` buttons share it, which keeps them
// level.
int altezza_segmento(double scala) {
    return altezza(ALTEZZA_PULSANTE, 10, scala);
}

// At scale 1.22, `@px(13)px` becomes `16px` in the first pass; `@h_pulsante px` becomes `42 px` in
// the second and `42px` in the last. The family and the icon paths go in unescaped between the
// template's double quotes, so they must not contain a double quote. They must also not contain an
// `@` followed by a placeholder name, nor a digit, a space and `px`, because later steps read them
// as well.
QString costruisci_qss(const Tavolozza& tav, double scala, const QString& famiglia,
                       const QMap<QString, QString>& icone) {
    // Both patterns are compiled on the first call and then reused. The group captures the digits
    // alone, and the `px` unit after the closing bracket stays in the text.
    static const QRegularExpression re_px(QStringLiteral(R"(@px\((\d+)\))"),
                                          QRegularExpression::UseUnicodePropertiesOption);
    // Matches a digit, one space and the whole word `px`, and captures the digit so that the
    // replacement can put it back. A pair such as `0 16px` does not match, since another number
    // follows the space.
    static const QRegularExpression re_unisci(QStringLiteral(R"((\d) px\b)"),
                                              QRegularExpression::UseUnicodePropertiesOption);

    // Scaled font sizes first: "@px(13)" must not be read as a placeholder named "px".
    QString qss;
    qss.reserve(MODELLO.size() + 2048);
    qsizetype da = 0;
    // The text is rebuilt piece by piece because each replacement is computed from its own number,
    // which a fixed replacement string cannot do.
    for (auto it = re_px.globalMatch(MODELLO); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        qss += QStringView(MODELLO).mid(da, m.capturedStart() - da);
        // The default minimum of 8 applies. The template's smallest size, 11, gives 9.35 and so 9
        // at scale 0.85, still above it.
        qss += QString::number(px_scalati(m.captured(1).toInt(), scala));
        da = m.capturedEnd();
    }
    // The text after the last match; without it the sheet would stop at the last scaled font size,
    // in the middle of a rule.
    qss += QStringView(MODELLO).mid(da);

    // The palette's field names double as placeholder names, so a new colour can be used in the
    // template once campi_tavolozza lists it.
    std::vector<std::pair<QString, QString>> valori = campi_tavolozza(tav);
    valori.emplace_back(QStringLiteral("famiglia"), famiglia);
    // The radii are constants that ignore the text scale: `r_m` is 10 at every size.
    valori.emplace_back(QStringLiteral("r_s"), QString::number(RAGGIO.s));
    valori.emplace_back(QStringLiteral("r_m"), QString::number(RAGGIO.m));
    valori.emplace_back(QStringLiteral("r_l"), QString::number(RAGGIO.l));
    valori.emplace_back(QStringLiteral("r_xl"), QString::number(RAGGIO.xl));
    // Bare numbers, like the radii: the template writes the unit after a space, and the last step
    // closes the gap.
    valori.emplace_back(QStringLiteral("h_pulsante"), QString::number(altezza_pulsante(scala)));
    valori.emplace_back(QStringLiteral("h_campo"), QString::number(altezza_campo(scala)));
    valori.emplace_back(QStringLiteral("h_segmento"), QString::number(altezza_segmento(scala)));
    // A key missing from the map gives an empty string, so with the default empty map the arrow
    // and tick rules read `url("")`.
    valori.emplace_back(QStringLiteral("icona_giu"), icone.value(QStringLiteral("giu")));
    valori.emplace_back(QStringLiteral("icona_spunta"), icone.value(QStringLiteral("spunta")));

    // Longest names first, so that "@marca_tenue" is never read as "@marca" and "_tenue".
    std::stable_sort(valori.begin(), valori.end(),
                     [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    // Each turn also scans the values inserted by earlier turns; the palette's colours contain no
    // `@`, so they come through unchanged.
    for (const auto& [nome, valore] : valori) {
        // This replaces plain text wherever it occurs and cannot tell where a name ends, which is
        // why the sort is needed: with `@tenue` done first, `@tenue2` would become a colour with a
        // stray 2 after it. Names the template does not use, such as `nome` and `ombra`, change
        // nothing.
        qss.replace(QLatin1Char('@') + nome, valore);
    }

    // The template writes radii and heights as "@r_m px": make them one word.
    qss.replace(re_unisci, QStringLiteral("\\1px"));
    return qss;
}
