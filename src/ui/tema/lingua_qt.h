#pragma once

class QCoreApplication;

// Qt draws some texts itself: the file and folder chooser, a text field's context menu, the
// standard buttons. They speak Italian like every other text of the program, from Qt's own
// Italian catalogue ("qtbase_it" in Qt's translations folder). Loaded once, before any window
// is made; without the catalogue Qt's widgets keep their English texts and the program starts
// as before. True when the catalogue was installed.
bool carica_traduzioni_qt(QCoreApplication& applicazione);
