// SPDX-License-Identifier: GPL-3.0-or-later
#include "ConsoleUi.h"

#include "Language.h"

namespace vardo::cli {
namespace {

// The labels stay English whatever the command's language, because messageBox() hands them to
// messageSink(); the translated words for the console come from kindText().
const char* kindLabel(MsgKind kind) {
  switch (kind) {
    case MsgKind::Error: return "error";
    case MsgKind::Warning: return "warning";
    case MsgKind::Confirmation: return "question";
    case MsgKind::Information: return "info";
    case MsgKind::Plain: return "message";
  }
  return "message";
}

// The kind as the console shows it, in the language of the command line.
std::string kindText(MsgKind kind) {
  switch (kind) {
    case MsgKind::Error: return say("error", "Fehler");
    case MsgKind::Warning: return say("warning", "Warnung");
    case MsgKind::Confirmation: return say("question", "Frage");
    case MsgKind::Information: return say("info", "Info");
    case MsgKind::Plain: return say("message", "Meldung");
  }
  return say("message", "Meldung");
}

std::string buttonName(Button b) {
  switch (b) {
    case Button::Ok: return "OK";
    case Button::Cancel: return say("Cancel", "Abbrechen");
    case Button::Yes: return say("Yes", "Ja");
    case Button::No: return say("No", "Nein");
    case Button::Save: return say("Save", "Speichern");
    case Button::Discard: return say("Discard", "Verwerfen");
  }
  return "?";
}

// `rest` is written only on a match, so takeFlags() can try --open= and then --save= with the same
// variable. An `s` shorter than the prefix compares unequal.
bool hasPrefix(const std::string& s, const char* prefix, std::string& rest) {
  const std::string p(prefix);
  if (s.compare(0, p.size(), p) != 0) return false;
  rest = s.substr(p.size());
  return true;
}

}  // namespace

// Yes and Ok count as one wish, No and Cancel as the other; with no wish both flags are false and
// each choice falls through to its last alternative. For YesNoCancel, --yes gives Yes, --no gives
// No and neither gives Cancel; for OkCancel, --no gives Cancel.
Button pickButton(Buttons buttons, std::optional<Button> wanted) {
  const bool yes = wanted && (*wanted == Button::Yes || *wanted == Button::Ok);
  const bool no = wanted && (*wanted == Button::No || *wanted == Button::Cancel);
  switch (buttons) {
    case Buttons::Ok: return Button::Ok;
    case Buttons::OkCancel: return yes ? Button::Ok : Button::Cancel;
    case Buttons::YesNo: return yes ? Button::Yes : Button::No;
    case Buttons::YesNoCancel: return yes ? Button::Yes : no ? Button::No : Button::Cancel;
    case Buttons::SaveDiscardCancel: return yes ? Button::Save : no ? Button::Discard : Button::Cancel;
  }
  return Button::Ok;
}

// `args` is replaced only on success; after a failure it is unchanged, though `answer`, `openFile`
// or `saveFile` may already be set. When a path flag is repeated, the last one wins.
bool ConsoleUi::takeFlags(std::vector<std::string>& args, std::string& error) {
  std::vector<std::string> rest;
  bool sawYes = false, sawNo = false;
  for (const std::string& a : args) {
    std::string value;
    if (a == "--yes") {
      sawYes = true;
      answer = Button::Yes;
    } else if (a == "--no") {
      sawNo = true;
      answer = Button::No;
    } else if (hasPrefix(a, "--open=", value) || hasPrefix(a, "--save=", value)) {
      // The character after the two dashes tells the flags apart below: 'o' for --open=, 's' for
      // --save=.
      if (value.empty()) {
        error = "missing path in '" + a + "'";
        return false;
      }
      (a[2] == 'o' ? openFile : saveFile) = value;
    } else {
      rest.push_back(a);
    }
  }
  // Tested after the loop so that the order of the two flags does not matter; `answer` alone would
  // hold just the later one.
  if (sawYes && sawNo) {
    error = "--yes and --no exclude each other";
    return false;
  }
  args = std::move(rest);
  return true;
}

// Returns at once with the button picked from `answer`. A question answered No reads "vardo-cli:
// question: Caption: text -> No".
Button ConsoleUi::messageBox(MsgKind kind, const std::string& text, Buttons buttons,
                             const std::string& caption) {
  ++messagesShown;
  if (kind == MsgKind::Error) ++errorsShown;
  const Button pressed = pickButton(buttons, answer);
  // The sink gets neither the caption nor the button pressed.
  if (messageSink()) messageSink()(kindLabel(kind), text);
  std::fprintf(out_, "vardo-cli: %s: %s%s%s", kindText(kind).c_str(), caption.empty() ? "" : caption.c_str(),
               caption.empty() ? "" : ": ", text.c_str());
  if (buttons != Buttons::Ok) std::fprintf(out_, " -> %s", buttonName(pressed).c_str());
  std::fputc('\n', out_);
  std::fflush(out_);
  return pressed;
}

// The request is ignored, so every open dialog of a run gets the same path.
std::optional<std::string> ConsoleUi::openFileDialog(const FileDialogRequest&) { return openFile; }
std::optional<std::string> ConsoleUi::saveFileDialog(const FileDialogRequest&) { return saveFile; }

// A window "shown" on the console runs no event loop of its own: a modal show returns at once.
void ConsoleUi::showWindow(Window& window, bool modal) { window.visible = !modal; }
void ConsoleUi::hideWindow(Window& window) { window.visible = false; }

}  // namespace vardo::cli
