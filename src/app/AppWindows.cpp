#include "app/AppWindows.h"

namespace vardo {

AppWindows::AppWindows() {
  FMain = std::make_unique<TFMain>();
  FMain->FORMCREATE();
  // The order of the window definition: TVerifyAvr, TProgAvr and TShowRom come before the cable
  // help, TFFlashSave before the about box, then TFProgOverDMX, TFReadAvr, TF_FaderPult and
  // TFVardo2Update before the signature help, TFSetBlSerNr last.
  HelpProgKabel = std::make_unique<THelpProgKabel>();
  FCopyRight = std::make_unique<TFCopyRight>();
  FHlpProgSig = std::make_unique<TFHlpProgSig>();

  FMain->helpProgKabel = HelpProgKabel.get();
  FMain->copyRight = FCopyRight.get();
  FMain->hlpProgSig = FHlpProgSig.get();
}

}  // namespace vardo
