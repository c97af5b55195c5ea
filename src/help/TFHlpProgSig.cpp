// SPDX-License-Identifier: GPL-3.0-or-later
#include "help/TFHlpProgSig.h"

namespace vardo {

// Supplies the help text on the signature block in German and English and switches the window
// between them. The two constants carry the same content line for line, and SETLANGUAGE() copies
// one into description, where the view reads it. Nothing here parses a signature: the text is
// display only, so a change of the block layout has to be entered by hand in both constants.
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

// Adjacent literals are joined into one string, so a line ends only where a newline escape stands,
// and a literal without one continues in the next. The offsets are relative to P: in version 7 a
// 08h at P-4 means 8 * 16 = 128 bytes per page, and 01h at P+3 with 05h at P-2 is version 0105h.
const char* const TFHlpProgSig::kDescriptionEnglish =
    "Layout of the signature (information block) in the program file\n"
    "\n"
    "The signature begins with the marker bytes A5h 55h and the version of the block (05h, 06h or "
    "07h). P is the address of the first marker byte A5h.\n"
    "\n"
    "Version 7 (A5h 55h 07h):\n"
    "  P-8, P-7 : reserved, 0\n"
    "  P-6      : erase time of the flash in seconds (1 ... 255)\n"
    "  P-5      : programming time per page in milliseconds (1 ... 255)\n"
    "  P-4      : page length in steps of 16 bytes (0 for AVR processors only)\n"
    "  P-3      : baud rate: 0 = 9600, 1 = 19200, 2 = 38400, 3 = 57600, 4 = 115200\n"
    "  P-2      : minor version (low byte of the version number)\n"
    "  P-1      : device type number\n"
    "  P+3      : main version (high byte of the version number)\n"
    "  P+4      : processor code\n"
    "  P+5      : fuse low\n"
    "  P+6      : fuse high\n"
    "  P+7      : fuse extended\n"
    "  from P+8 : title, ended by 00h (shown on the VARDO)\n"
    "\n"
    "Version 6 (A5h 55h 06h):\n"
    "  P+3      : version\n"
    "  P+4      : processor code\n"
    "  code 20 and above: P+5 fuse low, P+6 fuse high, P+7 fuse extended, title from P+8\n"
    "  code below 20: P+5 fuse byte, title from P+6\n"
    "  after the 00h of the title: CPU number\n"
    "\n"
    "Version 5 (A5h 55h 05h):\n"
    "  P+3      : version\n"
    "  from P+4 : title, ended by 00h\n"
    "\n"
    "Further markers:\n"
    "  A5h AAh 55h : the 4th byte is the application version\n"
    "  A5h AAh 56h : the 7th byte is the main version, the 8th byte the device type\n"
    "\n"
    "When the signature holds a processor code, the program takes the processor and the fuse bytes "
    "from the file when it loads it (shown as \"(File Info)\").";

// Sets caption and description together so that title and text stay in one language; BtnOk reads
// OK in both and is left alone. Any other value of L keeps the present texts, which are German in
// a new object. An open view shows the change only after its syncFromState().
void TFHlpProgSig::SETLANGUAGE(int32_t L) {
  if (L == 1) {
    caption = "Signatur";
    description = kDescription;
  } else if (L == 2) {
    caption = "Signature";
    description = kDescriptionEnglish;
  }
}

// Only hides the window, so the chosen language is still set when it is shown again.
void TFHlpProgSig::BTNOKCLICK() { ui().hideWindow(*this); }

}  // namespace vardo
