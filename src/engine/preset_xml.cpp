#include "engine/preset_xml.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <set>

#include <pugixml.hpp>

#include "params/composite_parameters.h"
#include "platform/xml_text.h"

namespace kromel {

namespace {

int32_t LineAt(const std::string& Text, ptrdiff_t Offset) {
  const ptrdiff_t End = std::clamp<ptrdiff_t>(Offset, 0, ptrdiff_t(Text.size()));
  return 1 + int32_t(std::count(Text.begin(), Text.begin() + End, '\n'));
}

// Every "&" of a raw value starts an entity or character reference.
bool ReferencesValid(const char* Value) {
  static const char* const Named[] = {"amp;", "lt;", "gt;", "quot;", "apos;"};
  const std::string V = Value;
  for (size_t At = V.find('&'); At != std::string::npos; At = V.find('&', At + 1)) {
    const std::string Rest = V.substr(At + 1);
    bool Ok = std::any_of(std::begin(Named), std::end(Named),
                          [&](const char* R) { return Rest.rfind(R, 0) == 0; });
    if (!Ok && Rest.size() > 1 && Rest[0] == '#') {
      const bool Hex = Rest[1] == 'x';
      size_t P = Hex ? 2 : 1;
      const size_t First = P;
      while (P < Rest.size() && (Hex ? std::isxdigit(static_cast<unsigned char>(Rest[P]))
                                     : std::isdigit(static_cast<unsigned char>(Rest[P]))))
        ++P;
      Ok = P > First && P < Rest.size() && Rest[P] == ';';
    }
    if (!Ok) return false;
  }
  return true;
}

// Deeper nesting is refused before it is walked: a preset needs a few
// levels, and a file nested thousands deep would exhaust the stack.
constexpr int32_t MaxElementDepth = 100;

struct TChecker {
  const std::string& Text;
  int32_t Line = 0;
  std::string Error;

  bool Fail(pugi::xml_node Node, const char* Why) {
    Line = LineAt(Text, Node.offset_debug());
    Error = Why;
    return false;
  }

  // The rules pugixml leaves to its caller, below Node (at Depth).
  bool Check(pugi::xml_node Node, int32_t Depth = 0) {
    for (pugi::xml_node N : Node.children()) {
      switch (N.type()) {
        case pugi::node_element: {
          if (Depth >= MaxElementDepth) return Fail(N, "Elements nested too deep");
          std::set<std::string> Names;
          for (pugi::xml_attribute A : N.attributes()) {
            if (!Names.insert(A.name()).second) return Fail(N, "Duplicate attribute");
            if (std::string(A.value()).find('<') != std::string::npos)
              return Fail(N, "'<' in an attribute value");
            if (!ReferencesValid(A.value())) return Fail(N, "Bad entity or character reference");
          }
          if (!Check(N, Depth + 1)) return false;
          break;
        }
        case pugi::node_pcdata:
          if (Node.type() == pugi::node_document) return Fail(N, "Text outside the root element");
          if (!ReferencesValid(N.value())) return Fail(N, "Bad entity or character reference");
          if (std::string(N.value()).find("]]>") != std::string::npos)
            return Fail(N, "']]>' in text");
          break;
        case pugi::node_comment: {
          const std::string V = N.value();
          if (V.find("--") != std::string::npos || (!V.empty() && V.back() == '-'))
            return Fail(N, "'--' in a comment");
          break;
        }
        case pugi::node_declaration:
          // "<?xml": its name starts two characters into the file.
          if (N.offset_debug() != 2) return Fail(N, "XML declaration not at the start");
          break;
        default:
          break;
      }
    }
    return true;
  }
};

std::string EscapedText(const std::string& S) {
  std::string R;
  for (char C : S) {
    if (C == '&') R += "&amp;";
    else if (C == '<') R += "&lt;";
    else if (C == '>') R += "&gt;";
    else R += C;
  }
  return R;
}

// The element as the preset writer lays it out: a leaf on one line, an
// element holding elements with its start and end tags on lines of their
// own. Raw values are written as read (their references are valid).
void WriteElement(pugi::xml_node Node, std::string& Out) {
  Out += '<';
  Out += Node.name();
  for (pugi::xml_attribute A : Node.attributes()) {
    const std::string V = A.value();
    Out += ' ';
    Out += A.name();
    Out += "=\"";
    // A value quoted with apostrophes may hold a double quote.
    for (char C : V) Out += C == '"' ? std::string("&quot;") : std::string(1, C);
    Out += '"';
  }
  Out += '>';
  const bool Elements = std::any_of(Node.begin(), Node.end(), [](pugi::xml_node N) {
    return N.type() == pugi::node_element;
  });
  if (Elements) Out += '\n';
  for (pugi::xml_node N : Node.children()) {
    if (N.type() == pugi::node_element) {
      WriteElement(N, Out);
    } else if (N.type() == pugi::node_pcdata || N.type() == pugi::node_cdata) {
      Out += N.type() == pugi::node_pcdata ? std::string(N.value()) : EscapedText(N.value());
      if (Elements) Out += '\n';
    }
  }
  Out += "</";
  Out += Node.name();
  Out += ">\n";
}

std::string ElementText(pugi::xml_node Node) {
  std::string S;
  WriteElement(Node, S);
  return S;
}

// The first element below Node (document order) that Match accepts.
template <class TMatch>
pugi::xml_node FindBelow(pugi::xml_node Node, TMatch Match) {
  return Node.find_node([&](pugi::xml_node N) { return N.type() == pugi::node_element && Match(N); });
}

// The dot values of a grid's element that read as defaults; as the grid
// reader reads them, the first colcount x rowcount of each kind.
void FindGridValues(const TSectionPreset& Section, const TControlledParameterGrid& Grid,
                    pugi::xml_node Node, const std::string& Text, std::vector<TPresetNotANumber>& Out) {
  const int64_t Cols = std::max<int64_t>(0, std::atoll(Node.attribute("colcount").value()));
  const int64_t Rows = std::max<int64_t>(0, std::atoll(Node.attribute("rowcount").value()));
  const int64_t Count = Cols > DotGridMaxCount || Rows > DotGridMaxCount ? 0 : Cols * Rows;
  std::map<std::string, int64_t> Seen;
  for (pugi::xml_node E : Node.children()) {
    if (E.type() != pugi::node_element) continue;
    const std::string Tag = E.name();
    if (Tag != "pointpinned" && Tag != "pointx" && Tag != "pointy" && Tag != "pointz") continue;
    if (Seen[Tag]++ >= Count) continue;
    if (GridValueReadsAsDefault(Grid.Grid, Tag, E.child_value()))
      Out.push_back({Section.SectionName, Grid.Name + " " + Tag, E.child_value(),
                     LineAt(Text, E.offset_debug())});
  }
}

// The scalars below Section found as the section readers find them: a
// section anywhere below its parent's element, a scalar anywhere below its
// section's (the root's own directly in the root).
void FindNotNumbers(const TSectionPreset& Section, pugi::xml_node Node, bool Root,
                    const std::string& Text, std::vector<TPresetNotANumber>& Out) {
  for (int32_t I = 0; I < Section.GetCount(); ++I) {
    const TControlledParameter* Child = Section.GetChild(I);
    if (const auto* Sub = dynamic_cast<const TSectionPreset*>(Child)) {
      const pugi::xml_node N = FindBelow(Node, [&](pugi::xml_node E) {
        return std::string(E.name()) == "tab" && Sub->SectionName == E.attribute("section").value();
      });
      if (N) FindNotNumbers(*Sub, N, false, Text, Out);
      continue;
    }
    if (const auto* G = dynamic_cast<const TControlledParameterGrid*>(Child)) {
      const pugi::xml_node N = FindBelow(Node, [&](pugi::xml_node E) {
        return std::string(E.name()) == "grid" && G->Name == E.attribute("name").value();
      });
      if (N) FindGridValues(Section, *G, N, Text, Out);
      continue;
    }
    if (const auto* W = dynamic_cast<const TControlledParameterColorWheel*>(Child)) {
      const pugi::xml_node N = FindBelow(Node, [&](pugi::xml_node E) {
        return std::string(E.name()) == "colorwheel" && W->Name == E.attribute("name").value();
      });
      // As the wheel reads them: the first of each kind.
      for (const char* Tag : {"x", "y", "brightness"})
        if (const pugi::xml_node V = N.child(Tag); V && WheelValueReadsAsDefault(*W, Tag, V.child_value()))
          Out.push_back({Section.SectionName, W->Name + " " + Tag, V.child_value(),
                         LineAt(Text, V.offset_debug())});
      continue;
    }
    if (dynamic_cast<const TControlledParameterSingle*>(Child) == nullptr &&
        dynamic_cast<const TControlledParameterInteger*>(Child) == nullptr)
      continue;
    const pugi::xml_node N = Root ? Node.child(Child->Name.c_str())
                                  : FindBelow(Node, [&](pugi::xml_node E) { return Child->Name == E.name(); });
    if (N && ScalarElementReadsAsDefault(*Child, ElementText(N)))
      Out.push_back({Section.SectionName, Child->Name, N.child_value(), LineAt(Text, N.offset_debug())});
  }
}

// The first section below Node held twice by one parent.
bool FindSectionTwice(pugi::xml_node Node, const std::string& Text, TPresetXml& R) {
  std::set<std::string> Seen;
  for (pugi::xml_node E : Node.children()) {
    if (E.type() != pugi::node_element) continue;
    if (std::string(E.name()) == "tab" && E.attribute("section") &&
        !Seen.insert(E.attribute("section").value()).second) {
      R.TwiceSection = E.attribute("section").value();
      R.TwiceLine = LineAt(Text, E.offset_debug());
      return true;
    }
    if (FindSectionTwice(E, Text, R)) return true;
  }
  return false;
}

}  // namespace

TPresetXml ReadPresetXml(const std::string& Text, const TSectionPreset& Root) {
  TPresetXml R;
  const size_t Bad = FirstByteXmlCannotCarry(Text);
  if (Bad != std::string::npos) {
    R.ErrorLine = LineAt(Text, ptrdiff_t(Bad));
    R.Error = "Character not allowed in XML";
    return R;
  }
  // Raw values (references checked here), text outside the root kept so
  // that it can be refused.
  const unsigned Flags = pugi::parse_minimal | pugi::parse_cdata | pugi::parse_comments |
                         pugi::parse_declaration | pugi::parse_pi | pugi::parse_doctype |
                         pugi::parse_fragment | pugi::parse_trim_pcdata;
  pugi::xml_document Doc;
  const pugi::xml_parse_result Parsed = Doc.load_buffer(Text.data(), Text.size(), Flags, pugi::encoding_utf8);
  if (!Parsed) {
    R.ErrorLine = LineAt(Text, Parsed.offset);
    R.Error = Parsed.description();
    return R;
  }
  TChecker Checker{Text, 0, {}};
  if (!Checker.Check(Doc)) {
    R.ErrorLine = Checker.Line;
    R.Error = Checker.Error;
    return R;
  }
  pugi::xml_node RootNode;
  int32_t Roots = 0;
  for (pugi::xml_node N : Doc.children()) {
    if (N.type() != pugi::node_element) continue;
    if (++Roots == 2) {
      R.ErrorLine = LineAt(Text, N.offset_debug());
      R.Error = "A second root element";
      return R;
    }
    RootNode = N;
  }
  if (!RootNode) {
    R.ErrorLine = LineAt(Text, ptrdiff_t(Text.size()));
    R.Error = "No root element";
    return R;
  }
  R.WellFormed = true;
  R.IsPreset = std::string(RootNode.name()) == "tab" &&
               Root.SectionName == RootNode.attribute("section").value();
  if (!R.IsPreset) return R;
  FindSectionTwice(RootNode, Text, R);
  WriteElement(RootNode, R.Text);
  FindNotNumbers(Root, RootNode, true, Text, R.NotNumbers);
  return R;
}

}  // namespace kromel
