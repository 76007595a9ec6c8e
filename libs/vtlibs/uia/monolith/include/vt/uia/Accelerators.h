#pragma once
// The application's accelerator table: key combinations (a key code with modifier bits, EventCode.h)
// to command identifiers.
#include <cstdint>
#include <map>

namespace VT::UIA {

class AcceleratorManagerImpl {
public:
    virtual ~AcceleratorManagerImpl() = default;
    // Inserts the pair, or gives an existing key the new command.
    virtual void add(std::int32_t key, std::int32_t command) = 0;
    virtual void clear() = 0;
    // The command of the key, 0 for none.
    virtual std::int32_t lookup(std::int32_t key) const = 0;
};

class AcceleratorManagerImplMap final : public AcceleratorManagerImpl {
public:
    void add(std::int32_t key, std::int32_t command) override { table_[key] = command; }
    void clear() override { table_.clear(); }
    // An absent key is looked for again with bits 17 to 23 cleared (the keypad bit among them), so a
    // keypad key finds the command of its main-block twin; the F-key and modifier bits stay.
    std::int32_t lookup(std::int32_t key) const override;

private:
    std::map<std::int32_t, std::int32_t> table_;
};

}  // namespace VT::UIA
