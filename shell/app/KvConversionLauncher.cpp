/*
 * Starts the conversion programs that lie beside the main program, after asking the user. The
 * server is started detached and left running, whereas the client is waited for and stopped when
 * its time runs out. Both return false on refusal as well as on failure, but only a failure shows
 * a second message.
 */
#include "shell/app/KvConversionLauncher.h"

#include "platform/AppContext.h"
#include "platform/Process.h"

std::string KvCompanionProgram(const std::string& mainProgram, const std::string& name) {
    const std::size_t slash = mainProgram.find_last_of('/');
    if (slash == std::string::npos) return name;
    // Keeps the slash: "/opt/app/Main" with "Meshrelay" gives "/opt/app/Meshrelay". Without a
    // slash the bare name is returned.
    return mainProgram.substr(0, slash + 1) + name;
}

bool KvStartConversionServer(const std::string& mainProgram) {
    if (vq::ShowMessage("この PC を、変換サーバーにしますか？",
                        vq::MbOkCancel | vq::MbIconQuestion) != vq::IdOk)
        return false;
    if (!vq::StartDetached({KvCompanionProgram(mainProgram, "Meshrelay")})) {
        vq::ShowMessage("変換プログラム (Meshrelay) が実行できません。",
                        vq::MbOk | vq::MbIconError);
        return false;
    }
    return true;
}

bool KvRunConversionClient(const std::string& mainProgram, int timeoutMs,
                           const std::function<void()>& pump) {
    if (vq::ShowMessage("この PC を、変換クライアントにしますか？",
                        vq::MbOkCancel | vq::MbIconQuestion) != vq::IdOk)
        return false;
    vq::ChildProcess client;
    if (!client.Start({KvCompanionProgram(mainProgram, "Meshrequest")})) {
        vq::ShowMessage("変換プログラム (Meshrequest) が実行できません。",
                        vq::MbOk | vq::MbIconError);
        return false;
    }
    if (client.Wait(timeoutMs, pump, 100)) return true;
    // Stopped before the message appears, so the client is not left running while the box waits
    // for an answer.
    client.Terminate();
    vq::ShowMessage("変換プログラム (Meshrequest) が終了しないため、停止しました。",
                    vq::MbOk | vq::MbIconError);
    return false;
}

bool KvCheckConverterProgram(const std::string& path) {
    if (vq::IsExecutableFile(path)) return true;
    vq::ShowMessage("変換プログラム (" + path + ") が実行できません。", vq::MbOk | vq::MbIconError);
    return false;
}
