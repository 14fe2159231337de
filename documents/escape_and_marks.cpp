// Escaping and the three drawn marks: the group mark, the rubber stamp and the barcode.
#include <algorithm>

#include "documents/doc_text.h"
#include "documents/ureceipt.h"
#include "base/text_util.h"

using tandaro::documents::BrandColor;
using tandaro::documents::CharCount;
using tandaro::documents::DropChars;
using tandaro::documents::Fill;
using tandaro::documents::FirstChars;
using tandaro::documents::Fixed;
using tandaro::text::Trim;
using tandaro::text::UpperAscii;

std::string tandaro::documents::Esc(const std::string& text) {
  return TReceiptFormatter::HtmlEscape(text);
}

// Works in one pass, so the ampersands it writes are not escaped again, but a second call would
// turn "&lt;" into "&amp;lt;". Escape each value once. Single quotes pass unchanged, so results
// belong in text or in double-quoted attributes.
std::string TReceiptFormatter::HtmlEscape(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

// Uses the group's logo when one is set, otherwise draws a crest of two linked rings whose
// gradient starts at the brand colour. Both forms are size pixels square and come back as finished
// HTML, not to be escaped again.
std::string TReceiptFormatter::GroupMarkHtml(const TChamaSettings& settings, int size) {
  const std::string px = std::to_string(size);
  if (!Trim(settings.logo_data_uri).empty()) {
    return Fill(
        "<img src=\"%s\" alt=\"Group Logo\" style=\"width:%spx;height:%spx;object-fit:contain;"
        "border-radius:10px;display:block\">",
        {HtmlEscape(settings.logo_data_uri), px, px});
  }
  return Fill(
      "<svg width=\"%s\" height=\"%s\" viewBox=\"0 0 72 72\" style=\"display:block\" "
      "xmlns=\"http://www.w3.org/2000/svg\"><defs><linearGradient id=\"chamaCrest\" x1=\"0\" "
      "y1=\"0\" x2=\"1\" y2=\"1\"><stop offset=\"0%%\" stop-color=\"%s\"/><stop offset=\"100%%\" "
      "stop-color=\"#0f766e\"/></linearGradient></defs><rect x=\"8\" y=\"8\" width=\"56\" "
      "height=\"56\" rx=\"15\" fill=\"url(#chamaCrest)\"/><circle cx=\"30\" cy=\"36\" r=\"11\" "
      "fill=\"none\" stroke=\"#ffffff\" stroke-width=\"3.6\"/><circle cx=\"42\" cy=\"36\" "
      "r=\"11\" fill=\"none\" stroke=\"#fde047\" stroke-width=\"3.6\"/></svg>",
      {px, px, HtmlEscape(BrandColor(settings))});
}

namespace {

// Splits UTF-8 text into its characters.
std::vector<std::string_view> Characters(std::string_view text) {
  // The views point into the caller's text, which must outlive them. DropChars moves on by at
  // least one byte, so the loop ends.
  std::vector<std::string_view> chars;
  while (!text.empty()) {
    std::string_view rest = DropChars(text, 1);
    chars.push_back(text.substr(0, text.size() - rest.size()));
    text = rest;
  }
  return chars;
}

// Angular step between neighbouring letters spread over at most `spread` degrees. The quotient
// is taken in single precision on purpose: printed angles depend on it.
double ArcStep(size_t count, float spread, double cap) {
  // With one letter the division below would be by zero, and with none count - 1 would wrap
  // around.
  if (count <= 1) return 0;
  double step = static_cast<double>(spread / static_cast<float>(count - 1));
  // The cap keeps short texts from being stretched over the whole arc. With 196 degrees and a cap
  // of 7.2, 10 letters would get 21.78 and are held to 7.2, while 34 letters get about 5.94.
  return std::min(step, cap);
}

}  // namespace

// Sets each letter as its own text element, placed at the top or bottom centre and turned about
// the middle point (75, 75). The group name runs along the top, the treasurer line along the
// bottom, and the heading and stamp word stand in between. The whole drawing is then tilted by 8
// degrees.
std::string TReceiptFormatter::StampSvg(const TChamaSettings& settings, const std::string& dateText,
                                        const std::string& word, const std::string& heading) {
  const std::string colour = HtmlEscape(BrandColor(settings));
  std::string stampWord = UpperAscii(Trim(word));
  if (stampWord.empty()) stampWord = "RECEIVED";
  std::string name = UpperAscii(Trim(settings.group_name));
  // The cut can leave a space at the end, which would push the name off centre, hence the second
  // trim.
  if (CharCount(name) > 34) name = Trim(FirstChars(name, 34));
  // Ten characters keep the date and drop a time: "2024-03-05 14:30" becomes "2024-03-05", making
  // a line of 22 characters.
  const std::string bottom = "TREASURER * " + std::string(FirstChars(Trim(dateText), 10));

  std::string arcs;
  const auto top = Characters(name);
  const size_t n = top.size();
  const double topStep = ArcStep(n, 196.0f, 7.2);
  for (size_t i = 0; i < n; ++i) {
    if (top[i] == " ") continue;  // a space keeps its place on the arc but draws nothing
    // Subtracting half the full sweep centres the name: three letters at step 7.2 stand at -7.2, 0
    // and 7.2.
    double angle = static_cast<double>(i) * topStep - static_cast<double>(n - 1) * topStep * 0.5;
    Fill(arcs,
         "<text x=\"75\" y=\"26.2\" text-anchor=\"middle\" transform=\"rotate(%s 75 75)\">%s"
         "</text>",
         {Fixed(angle, 2), HtmlEscape(std::string(top[i]))});
  }
  const auto low = Characters(bottom);
  const size_t m = low.size();
  const double lowStep = ArcStep(m, 124.0f, 5.6);
  for (size_t i = 0; i < m; ++i) {
    if (low[i] == " ") continue;
    // The sign is reversed here because a clockwise turn carries a letter at the bottom to the
    // left. With 22 characters at step 5.6 the first stands at 58.8 and the last at -58.8, so the
    // line reads from left to right.
    double angle = static_cast<double>(m - 1) * lowStep * 0.5 - static_cast<double>(i) * lowStep;
    // The bullet is already an entity, so it must bypass HtmlEscape.
    std::string glyph = low[i] == "*" ? "&#8226;" : HtmlEscape(std::string(low[i]));
    Fill(arcs,
         "<text x=\"75\" y=\"130.2\" text-anchor=\"middle\" font-size=\"7.2\" "
         "transform=\"rotate(%s 75 75)\">%s</text>",
         {Fixed(angle, 2), glyph});
  }
  // The name reaches at most 98 degrees either side of the top, and a 22-character bottom line
  // begins about 121 degrees from it, so stars at 112 fall in the gap.
  arcs +=
      "<text x=\"75\" y=\"27\" text-anchor=\"middle\" font-size=\"8.5\" "
      "transform=\"rotate(-112 75 75)\">&#9733;</text><text x=\"75\" y=\"27\" "
      "text-anchor=\"middle\" font-size=\"8.5\" transform=\"rotate(112 75 75)\">&#9733;</text>";

  return Fill(
      "<svg width=\"146\" height=\"146\" viewBox=\"0 0 150 150\" "
      "style=\"display:block;opacity:0.88\" xmlns=\"http://www.w3.org/2000/svg\">"
      "<g transform=\"rotate(-8 75 75)\">"
      "<circle cx=\"75\" cy=\"75\" r=\"68\" fill=\"none\" stroke=\"%s\" stroke-width=\"3\"/>"
      "<circle cx=\"75\" cy=\"75\" r=\"63\" fill=\"none\" stroke=\"%s\" stroke-width=\"1\" "
      "stroke-dasharray=\"3,2\"/>"
      "<circle cx=\"75\" cy=\"75\" r=\"40\" fill=\"none\" stroke=\"%s\" stroke-width=\"1.6\"/>"
      "<g font-family=\"sans-serif\" font-size=\"7.8\" font-weight=\"800\" fill=\"%s\">%s</g>"
      "<line x1=\"45\" y1=\"63\" x2=\"105\" y2=\"63\" stroke=\"%s\" stroke-width=\"0.9\" "
      "stroke-opacity=\"0.5\"/>"
      "<text x=\"75\" y=\"74\" text-anchor=\"middle\" font-family=\"sans-serif\" "
      "font-size=\"%s\" font-weight=\"900\" letter-spacing=\"0.6\" fill=\"%s\">%s</text>"
      "<text x=\"75\" y=\"86\" text-anchor=\"middle\" font-family=\"sans-serif\" "
      "font-size=\"8.8\" font-weight=\"800\" letter-spacing=\"0.9\" fill=\"%s\">%s</text>"
      "<line x1=\"45\" y1=\"91\" x2=\"105\" y2=\"91\" stroke=\"%s\" stroke-width=\"0.9\" "
      "stroke-opacity=\"0.5\"/></g></svg>",
      {colour, colour, colour, colour, arcs, colour,
       // Eight letters fill the inner ring at the usual size.
       CharCount(heading) > 8 ? "8.2" : "10.5", colour, HtmlEscape(heading), colour,
       HtmlEscape(stampWord), colour});
}

// Draws two bars per byte as a pattern only; the code cannot be read back from it, since 'A' (65)
// and 'J' (74) both give widths 3 and 1.
std::string TReceiptFormatter::BarcodeSvg(const std::string& code) {
  std::string bars;
  int x = 4;
  auto bar = [&](int width) {
    Fill(bars, "<rect x=\"%s\" y=\"2\" width=\"%s\" height=\"26\" fill=\"#0f172a\"/>",
         {std::to_string(x), std::to_string(width)});
    // Two units of white follow every bar, so after 'A' x has gone from 4 to 9 and then to 12.
    x += width + 2;
  };
  // unsigned char keeps the remainder from going negative for bytes above 127.
  for (unsigned char b : code) {
    bar(b % 3 + 1);
    bar((b & 4) ? 2 : 1);
  }
  // x already includes the last gap, so 'A' gives a width of 16. An empty code gives a blank strip
  // 8 wide.
  const std::string w = std::to_string(x + 4);
  return Fill(
      "<svg width=\"%s\" height=\"30\" viewBox=\"0 0 %s 30\" style=\"display:block\" "
      "xmlns=\"http://www.w3.org/2000/svg\">%s</svg>",
      {w, w, bars});
}
