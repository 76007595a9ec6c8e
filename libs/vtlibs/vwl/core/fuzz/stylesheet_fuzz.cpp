// The stylesheet loader over any bytes: the input is up to eight files separated by NUL bytes, the
// first loaded, the others importable as "f1.txt" ... "f7.txt". What loads is compiled and applied to
// a small widget tree. Nothing may crash, hang or leak.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "vt/gp/MemoryStorage.h"
#include "vt/gp/Stream.h"
#include "vt/vwl/Init.h"
#include "vt/vwl/ManagerContainer.h"
#include "vt/vwl/Pane.h"
#include "vt/vwl/StyleParser2.h"
#include "vt/vwl/StyleSheet.h"
#include "vt/vwl/Widget.h"

namespace {

using namespace VT::VWL;

class BytesStream : public VT::GP::Stream {
public:
    explicit BytesStream(std::string bytes) : m_bytes(std::move(bytes))
    {
        m_storage.openOnMemory(static_cast<const void*>(m_bytes.data()),
                               static_cast<std::uint32_t>(m_bytes.size()));
        setStorage(&m_storage);
    }

private:
    std::string m_bytes;
    VT::GP::MemoryStorage m_storage;
};

class Files : public StyleParser2::IImportSource {
public:
    std::map<std::string, std::string> files;
    std::shared_ptr<VT::GP::Stream> open(const std::string& name) override
    {
        const auto found = files.find(name);
        return found == files.end() ? nullptr : std::make_shared<BytesStream>(found->second);
    }
};

class Node : public Widget {
public:
    explicit Node(const char* type) : m_type(type) {}
    vt::symbol getClass() const override { return m_type; }

private:
    vt::symbol m_type;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool started = init();
    (void)started;

    Files files;
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::size_t start = 0;
    for (int i = 0; i < 8 && start <= input.size(); ++i) {
        const std::size_t end = std::min(input.find('\0', start), input.size());
        files.files["f" + std::to_string(i) + ".txt"] = input.substr(start, end - start);
        start = end + 1;
    }

    StyleSheet sheet(getManagerContainer());
    StyleParser2 parser(&sheet, &files);
    parser.setTopLevelName("f0.txt");
    BytesStream top(files.files["f0.txt"]);
    if (parser.processStream(top, "f0.txt"))
        sheet.compile(parser);

    Pane pane;
    pane.setStyleSheet(&sheet);
    auto root = std::make_shared<Node>("Bar");
    pane.setRootWidget(root, vt::symbol("root"));
    auto button = std::make_shared<Node>("Button");
    auto label = std::make_shared<Node>("Label");
    root->addChild(button, vt::symbol("b"));
    button->addChild(label, vt::symbol("l"));
    label->setAttribute("state", "success");
    pane.setHoverWidget(button);
    for (Widget* w : {static_cast<Widget*>(root.get()), static_cast<Widget*>(button.get()),
                      static_cast<Widget*>(label.get())}) {
        w->applyStyle();
        getStyleSheetManager().styleRecord(*w).color(roleForeground, false, 0);
        getStyleSheetManager().styleRecord(*w).picture().getPicture(2.0f);
    }
    return 0;
}
