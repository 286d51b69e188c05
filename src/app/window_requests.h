#pragma once

// kx700ctl's writing commands, made by the running window in its own record
// and files (see instance_channel.h), so that its next apply keeps them.

#include <functional>
#include <string>

#include "platform/instance_channel.h"
#include "programming/session.h"

namespace kx700::ui {
class CORV_ZOvizaDlg;
}

namespace kx700::app {

// Does what `request` asks as the window's own elements would and gives the
// channel's answer lines to `answer`.
void AnswerWriteRequest(ui::CORV_ZOvizaDlg& window, Session& session, const InstanceRequest& request,
                        const std::function<void(const std::string&)>& answer);

}  // namespace kx700::app
