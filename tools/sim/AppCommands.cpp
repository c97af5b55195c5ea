// SPDX-License-Identifier: GPL-3.0-or-later
// The programmer application's command dispatcher.
//
// Where the programmer's answers are not fixed by what the PC sends and expects, this model
// chooses as follows (the PC relies on none of it beyond the stated answers and time-outs):
// - A byte below 0xC0 where a command is due is ignored, except the synchronisation pattern
//   0xAA 0x55 0x5A 0xA5, which drops a half-received command and closes the DMX tunnel. An
//   unknown command byte (0xC0 .. 0xFF) is ignored and takes no arguments. Argument bytes may
//   have any value; a command whose arguments stop for 500 ms is dropped.
// - 0xC1 answers 164 (or 162, or nothing, as configured) with or without a preceding pattern.
// - 0xD0 answers 0x53 when a target is attached, else 0xFF (MISO idles high).
// - 0xD2, 0xD8, 0xF3 answer 6 when the target is in programming mode, else 0xFF. 0xF6 answers
//   the fourth byte the chip shifts out: the data of a read instruction (lock, fuses, flash,
//   signature), else the echo of the third instruction byte. Without programming mode (0xD0
//   until 0xD1) the ISP commands reach no chip: reads give 0xFF and writes change nothing.
// - 0xF2 on a paged chip (code 20 and above) loads the page buffer, as the AT90S write
//   instruction does on those chips, and answers the unchanged flash byte; 0xF5 on an AT90S
//   chip writes the eight bytes one by one. 0xD8 writes the page the last load fell in.
// - Flash and lock bits can only be programmed (bits cleared); chip erase sets them again.
//   Lock bits LB1+LB2 programmed: reads give 0xFF; LB1 programmed: writes are ignored.
// - Storage: 0xD5 erases the sector at the start of the selected slot and answers 6. 0xDA
//   answers 21 (and writes nothing) without a block received by 0xE7 since the last 0xDA;
//   0xDA and 0xDD past the end of the slot answer 21. 0xE8 answers 6 when the slot header's
//   checksum matches the image bytes 0 .. length (inclusive), else 21; an erased header fails.
//   0xE5 takes only 4 and 16.
// - 0xE3 for an index beyond the slots of the current scheme answers 21 bytes of 255.
// - RAM (0xC3): 16 KiB; the DMX channels are mirrored at 0x1000 .. 0x11FF.
// - 0xE0 sets the low half of both the RAM and the DMX address.
// - DMX: channel writes at addresses 512 and above are lost, the address still advances. The
//   tunnel buffer holds 256 bytes; a byte that finds it full is lost. 0xC7 answers
//   level = bytes * 127 / 256. Tunnel bytes are taken only after 0xCE.
// - 0xCA starts the programmer's bootloader; the DMX output stops and the target runs.
#include "Simulator.h"

namespace vardo::sim {

namespace {
constexpr int kIdentifyVardo = 164;
constexpr int kIdentifyOther = 162;
constexpr int kDmxMirror = 0x1000;
}  // namespace

int Simulator::argumentCount(uint8_t command) {
  switch (command) {
    case 0xE7: return 32;
    case 0xF5: return 8;
    case 0xE0: case 0xE1: case 0xE3: case 0xE4: case 0xE5: case 0xE8:
    case 0xEB: case 0xEC: case 0xED: case 0xEE: case 0xEF:
    case 0xF0: case 0xF1: case 0xF2: case 0xF3: case 0xF4: case 0xF6: case 0xF9:
      return 1;
    default: return 0;
  }
}

void Simulator::dispatch(uint8_t command, const uint8_t* args) {
  switch (command) {
    case 0xC1:
      if (options_.identity == Identity::Vardo) answer(kIdentifyVardo);
      if (options_.identity == Identity::OtherModel) answer(kIdentifyOther);
      return;
    case 0xC2: {
      const uint8_t v[4] = {uint8_t(firmwareVersion()), uint8_t(options_.bootloaderVersion),
                            uint8_t(storage_.flashCode()), uint8_t(storage_.slotCount())};
      answerBytes(v, 4);
      return;
    }
    case 0xC3:
      answer(ramByte(ramAddress_));
      ramAddress_ = (ramAddress_ + 1) % kRamBytes;
      return;
    case 0xE1: ramAddress_ = (ramAddress_ & 0x7F) | ((args[0] & 0x7F) << 7); return;
    case 0xCA: setMode(Mode::Bootloader); return;
    case 0xD0: case 0xD1: case 0xD2: case 0xD3: case 0xD8: case 0xDF:
    case 0xF0: case 0xF1: case 0xF2: case 0xF3: case 0xF4: case 0xF5: case 0xF6: case 0xF9:
      dispatchAvr(command, args);
      return;
    case 0xD5: case 0xD6: case 0xD9: case 0xDA: case 0xDC: case 0xDD:
    case 0xE3: case 0xE4: case 0xE5: case 0xE7: case 0xE8:
      dispatchStorage(command, args);
      return;
    default:
      dispatchDmx(command, args);
      return;
  }
}

void Simulator::dispatchAvr(uint8_t command, const uint8_t* args) {
  switch (command) {
    case 0xD0: answer(target_.enterProgrammingMode()); return;
    case 0xD1: target_.releaseReset(); return;
    case 0xD2: answer(target_.chipErase()); return;
    case 0xD3: answer(target_.readByte()); return;
    case 0xDF: {
      const auto block = target_.readBlock();
      answerBytes(block.data(), block.size());
      return;
    }
    case 0xD8: answer(target_.writePage()); return;
    case 0xF0: target_.setLow(args[0]); return;
    case 0xF1: target_.setMiddle(args[0]); return;
    case 0xF9: target_.setHigh(args[0]); return;
    case 0xF4: target_.setInstruction(args[0]); return;
    case 0xF2: answer(target_.programByte(args[0])); return;
    case 0xF3: answer(target_.writeLockAt90(args[0])); return;
    case 0xF5: answer(target_.loadPage(args)); return;
    case 0xF6: answer(target_.executeInstruction(args[0])); return;
    default: return;  // unknown: ignored
  }
}

void Simulator::dispatchStorage(uint8_t command, const uint8_t* args) {
  switch (command) {
    case 0xE5: storage_.setSlotCount(args[0] & 0x7F); return;
    case 0xE4: storage_.select(args[0] & 0x7F); return;
    case 0xD5: answer(storage_.eraseSelectedSector()); return;
    case 0xD9: answer(storage_.resetPosition()); return;
    case 0xD6: {
      const auto bytes = storage_.read8();
      answerBytes(bytes.data(), bytes.size());
      return;
    }
    case 0xE7: answer(storage_.stage(args)); return;
    case 0xDA: answer(storage_.programStaged()); return;
    case 0xDD: answer(storage_.skipErasedBlock()); return;
    case 0xDC: answer(storage_.programPageRest()); return;
    case 0xE8: answer(storage_.checkSlot(args[0])); return;
    case 0xE3: {
      const auto entry = storage_.directoryEntry(args[0]);
      answerBytes(entry.data(), entry.size());
      return;
    }
    default: return;
  }
}

void Simulator::dispatchDmx(uint8_t command, const uint8_t* args) {
  const int64_t now = deviceNow();
  switch (command) {
    case 0xC4: dmx_.setOutput(false, now); return;
    case 0xC5: dmx_.setOutput(true, now); return;
    case 0xC7: answer(dmx_.tunnelLevel(now)); return;
    case 0xCD: dmx_.setDmxMode(); return;
    case 0xCE: dmx_.openTunnel(); return;
    case 0xE0:
      ramAddress_ = (ramAddress_ & ~0x7F) | (args[0] & 0x7F);
      dmx_.setAddressLow(args[0]);
      return;
    case 0xEB: dmx_.setAddressHigh(args[0]); return;
    case 0xEC: dmx_.writeData(args[0] & 0x7F, now); return;
    case 0xED: dmx_.writeData(uint8_t((args[0] & 0x7F) | 0x80), now); return;
    case 0xEE: dmx_.tunnelByte(args[0] & 0x7F, now); return;
    case 0xEF: dmx_.tunnelByte(uint8_t((args[0] & 0x7F) | 0x80), now); return;
    default: return;  // C0 filler and unknown commands
  }
}

uint8_t Simulator::ramByte(int address) const {
  if (address >= kDmxMirror && address < kDmxMirror + DmxLine::kChannels) {
    return dmx_.channels()[size_t(address - kDmxMirror)];
  }
  return ram_[size_t(address)];
}

}  // namespace vardo::sim
