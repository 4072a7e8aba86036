// Small interfaces that windows implement: layout persistence and re-applying
// the appearance settings.
#pragma once

namespace kit {
class PropExchange;
}

// A window's settings through the property exchange (a profile section or an
// XML node). Mode 1 means the template store: panels then neither write nor
// read the instrument code they show, since a template does not depend on an
// instrument. Implementations pass the mode on to the children they exchange.
class SerializableUI {
 public:
  static constexpr int kTemplateMode = 1;

  virtual void DoPropExchange(kit::PropExchange& px, int mode) = 0;
  virtual ~SerializableUI() = default;
};

// Driven by the appearance manager: re-read colours, fonts and metrics from
// the appearance settings and apply them.
class RefreshableUI {
 public:
  virtual void refresh() = 0;
  virtual ~RefreshableUI() = default;
};
