// The defaults dialogue: one fixed sequence of questions that fills a
// DefaultsRecord, the screen rebuilt after each answer as a preview, run
// again until the user confirms.
#pragma once

#include "format/defaults_record.h"

namespace vellorin::defaults {

// One run through every question; true when the choices were confirmed.
// Every field of the record is assigned on the way.
bool DialoguePass(DefaultsRecord& record);

// Passes until one is confirmed; the record of that last pass.
DefaultsRecord RunDialogue();

// The whole program after the kit has started: the dialogue, then the
// defaults file, then the end of the run.
[[noreturn]] void RunDefaultsEditor();

}  // namespace vellorin::defaults
