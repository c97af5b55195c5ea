// SPDX-License-Identifier: GPL-3.0-or-later
#include "help/TFHlpProgSig.h"

namespace vardo {

const char* const TFHlpProgSig::kDescription =
    "Aufbau der Signatur (Info-Block) in der Programmdatei\n"
    "\n"
    "Die Signatur beginnt mit den Kennbytes A5h 55h und der Version des Blocks (05h, 06h oder "
    "07h). P ist die Adresse des ersten Kennbytes A5h.\n"
    "\n"
    "Version 7 (A5h 55h 07h):\n"
    "  P-8, P-7 : reserviert, 0\n"
    "  P-6      : Loeschzeit des Flash in Sekunden (1 ... 255)\n"
    "  P-5      : Programmierzeit pro Seite in Millisekunden (1 ... 255)\n"
    "  P-4      : Seitenlaenge in Schritten zu 16 Bytes (0 nur bei AVR-Prozessoren)\n"
    "  P-3      : Baudrate: 0 = 9600, 1 = 19200, 2 = 38400, 3 = 57600, 4 = 115200\n"
    "  P-2      : Unterversion (Low-Byte der Versionsnummer)\n"
    "  P-1      : Geraetetyp-Nummer\n"
    "  P+3      : Hauptversion (High-Byte der Versionsnummer)\n"
    "  P+4      : Prozessor-Code\n"
    "  P+5      : Fuse Low\n"
    "  P+6      : Fuse High\n"
    "  P+7      : Fuse Extended\n"
    "  ab P+8   : Titel, mit 00h abgeschlossen (wird im VARDO angezeigt)\n"
    "\n"
    "Version 6 (A5h 55h 06h):\n"
    "  P+3      : Version\n"
    "  P+4      : Prozessor-Code\n"
    "  Code ab 20: P+5 Fuse Low, P+6 Fuse High, P+7 Fuse Extended, Titel ab P+8\n"
    "  Code unter 20: P+5 Fuse-Byte, Titel ab P+6\n"
    "  nach der 00h des Titels: CPU-Nummer\n"
    "\n"
    "Version 5 (A5h 55h 05h):\n"
    "  P+3      : Version\n"
    "  ab P+4   : Titel, mit 00h abgeschlossen\n"
    "\n"
    "Weitere Kennungen:\n"
    "  A5h AAh 55h : das 4. Byte ist die Applikations-Version\n"
    "  A5h AAh 56h : das 7. Byte ist die Hauptversion, das 8. Byte der Geraetetyp\n"
    "\n"
    "Enthaelt die Signatur einen Prozessor-Code, uebernimmt das Programm beim Laden "
    "Prozessor und Fuse-Bytes aus der Datei (Anzeige \"(File Info)\").";

void TFHlpProgSig::SETLANGUAGE(int32_t L) {
  if (L == 1) {
    caption = "Signatur";
  } else if (L == 2) {
    caption = "Signature";
  }
}

void TFHlpProgSig::BTNOKCLICK() { ui().hideWindow(*this); }

}  // namespace vardo
