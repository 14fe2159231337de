// Streaming XML through expat (ledger/xml_events.h).
#include "ledger/xml_events.h"

#include <expat.h>

#include <algorithm>
#include <memory>

namespace tandaro::ledger {
namespace {

// Cuts at the last colon, so "x:row" gives "row"; a name without a colon is kept whole.
std::string LocalName(const XML_Char* name) {
  const std::string_view full(name);
  const size_t colon = full.rfind(':');
  return std::string(colon == std::string_view::npos ? full : full.substr(colon + 1));
}

void XMLCALL OnStart(void* user, const XML_Char* name, const XML_Char** attributes) {
  TXmlEvents::Attributes list;
  // Expat passes names and values in turn, closed by a null pointer, hence the step of two.
  for (int i = 0; attributes[i] && attributes[i + 1]; i += 2)
    list.emplace_back(LocalName(attributes[i]), attributes[i + 1]);
  static_cast<TXmlEvents*>(user)->Start(LocalName(name), list);
}

void XMLCALL OnEnd(void* user, const XML_Char* name) {
  static_cast<TXmlEvents*>(user)->End(LocalName(name));
}

// The text has no terminating null and lives only during this call, so a handler must copy what it
// keeps.
void XMLCALL OnText(void* user, const XML_Char* text, int length) {
  static_cast<TXmlEvents*>(user)->Text(std::string_view(text, static_cast<size_t>(length)));
}

}  // namespace

bool ReadXml(std::string_view document, TXmlEvents& events) {
  const std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(
      XML_ParserCreate("UTF-8"), &XML_ParserFree);
  if (!parser) return false;
  XML_SetUserData(parser.get(), &events);
  XML_SetElementHandler(parser.get(), OnStart, OnEnd);
  XML_SetCharacterDataHandler(parser.get(), OnText);
  // Fed in slices: expat takes an int length.
  constexpr size_t kSlice = 1u << 20;
  // An empty document still gets one final call, which expat rejects for having no element. A
  // document of 2.5 slices takes three calls, the third with half a slice and last set.
  for (size_t at = 0;; at += kSlice) {
    const size_t length = document.size() > at ? std::min(kSlice, document.size() - at) : 0;
    const bool last = at + length >= document.size();
    // Events sent before an error are not taken back; on false the caller holds partial results.
    if (XML_Parse(parser.get(), document.data() + at, static_cast<int>(length), last) !=
        XML_STATUS_OK)
      return false;
    if (last) return true;
  }
}

std::string AttributeOf(const TXmlEvents::Attributes& attributes, std::string_view name) {
  // The first match wins when prefixes differ, as with "id" and "r:id".
  for (const auto& [key, value] : attributes)
    if (key == name) return value;
  return "";
}

}  // namespace tandaro::ledger
