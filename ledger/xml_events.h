// Reading an XML document as a stream of events (expat underneath): the parts of a workbook are
// read this way, so no document is held as a tree and a large sheet costs only its cells.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tandaro::ledger {

// What a document's reader is told, element by element. Names are local: a prefix ("x:row")
// is dropped, so a workbook written with or without namespace prefixes reads the same.
class TXmlEvents {
 public:
  using Attributes = std::vector<std::pair<std::string, std::string>>;
  virtual ~TXmlEvents() = default;
  virtual void Start(const std::string& name, const Attributes& attributes) = 0;
  virtual void End(const std::string& name) = 0;
  // Character data inside the current element, in one or more pieces.
  virtual void Text(std::string_view text) = 0;
};

// Feeds the document's events to `events`; false when the document is not well-formed XML.
bool ReadXml(std::string_view document, TXmlEvents& events);

// The value of an attribute by its local name; "" when it is not there.
std::string AttributeOf(const TXmlEvents::Attributes& attributes, std::string_view name);

}  // namespace tandaro::ledger
