#pragma once
// An edit-box delegate that writes down every call it gets, in order, with the text at the time.

#include <string>
#include <vector>

#include "engine/ui/edit_box.hpp"

namespace engine::testing {

struct EditBoxRecorder : EditBoxDelegate {
    std::vector<std::string> calls;
    void editBoxEditingDidBegin(EditBox*) override { calls.push_back("begin"); }
    void editBoxTextChanged(EditBox*, const std::string& text) override {
        calls.push_back("changed:" + text);
    }
    void editBoxEditingDidEnd(EditBox* box) override { calls.push_back("end:" + box->getText()); }
    void editBoxReturn(EditBox* box) override { calls.push_back("return:" + box->getText()); }
};

}  // namespace engine::testing
