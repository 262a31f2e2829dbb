// The About box's text: the product and version, the libraries it uses
// with their versions, and the statistics of this run.
#pragma once
#include <string>

namespace kromel {

class TKromelSession;
class TSessionPresets;

std::string AboutBoxText(TKromelSession& Session, TSessionPresets& Presets);

}  // namespace kromel
