/*
 * Registers two GET routes on a given server: one returns a fixed HTML help page, the other
 * returns the bytes of extensionFile as a file download. The paths come from the constants in
 * helppage.h, so the settings that point at those paths reach these handlers. Nothing here keeps
 * state between requests.
 */
#include "helppage.h"

#include "httpserver.h"

namespace devserver {

namespace {

// These are the content types of the two answers. The charset named here agrees with the meta
// charset declared inside kPage.
const char kHtml[] = "text/html; charset=utf-8";
const char kExtensionType[] = "application/x-chrome-extension";

// The page is sent unchanged on every request: five numbered sections styled by the inline
// stylesheet, with no scripts.
const char kPage[] = R"html(<!DOCTYPE html>
<html lang="zh-CN">
<head>
<meta charset="utf-8">
<title>使用说明</title>
<style>
  body { margin: 0; background: #1b1f2e; color: #f2f2f2;
         font-family: "Source Sans Pro", "Noto Sans CJK SC", sans-serif; }
  header { padding: 28px 40px 18px; border-bottom: 2px solid #ff5f6d;
           background: linear-gradient(90deg, #262b3f, #1b1f2e); }
  h1 { margin: 0; font-size: 24px; }
  header p { margin: 6px 0 0; color: #9aa0b8; font-size: 14px; }
  main { padding: 20px 40px 40px; max-width: 760px; }
  section { background: #262b3f; border: 1px solid #3a405a; border-radius: 8px;
            margin: 16px 0; padding: 16px 20px; }
  h2 { margin: 0 0 8px; font-size: 17px; }
  h2 span { display: inline-block; width: 26px; height: 26px; line-height: 26px;
            margin-right: 8px; border-radius: 13px; text-align: center; color: #fff;
            background: linear-gradient(90deg, #ff5f6d, #ffb347); }
  p, li { color: #d6d9e4; font-size: 14px; line-height: 1.7; }
  em { color: #ffb347; font-style: normal; }
  code { color: #2ed59f; }
</style>
</head>
<body>
<header>
  <h1>直播助手使用说明</h1>
  <p>登录、绑定直播间、开启机器人，三步开始您的直播。</p>
</header>
<main>
  <section>
    <h2><span>1</span>登录助手账号</h2>
    <p>在登录窗口输入注册时的手机号和密码。还没有账号？点击<em>注册</em>，用手机验证码创建一个。</p>
  </section>
  <section>
    <h2><span>2</span>登录RodIvod直播平台</h2>
    <p>在主窗口左上方点击<em>登录</em>，选择QQ、微信或平台账号，在弹出的页面中完成登录。
       登录信息会随助手账号保存，下次启动无需再次登录。</p>
  </section>
  <section>
    <h2><span>3</span>绑定直播间</h2>
    <ol>
      <li>点击<em>绑定直播间</em>，填写您直播间的房间号（或短号），点击<em>验 证</em>。</li>
      <li>点击<em>获取验证码</em>，前往您的直播间，把验证码加入<em>房间公告</em>并保存。</li>
      <li>回到助手点击<em>绑定直播间</em>。平台公告更新约需3分钟，若提示未找到验证码，请稍后再试。</li>
    </ol>
  </section>
  <section>
    <h2><span>4</span>开启机器人</h2>
    <p>在<em>机器人</em>页面设置欢迎语、答谢和自动发言，点击开启后，助手便会在直播间里为您服务。
       设置会每分钟自动保存到服务器。</p>
  </section>
  <section>
    <h2><span>5</span>辅助工具</h2>
    <ol>
      <li><em>CPU优化插件</em>：在<em>辅助工具</em>页面点击<em>启动</em>，插件在后台运行，页面显示
          <code>运行中...</code>；点击<em>停止</em>即可结束插件。</li>
      <li><em>浏览器插件</em>：点击<em>下载插件</em>获取扩展文件，打开浏览器的扩展程序页面，
          开启开发者模式后把文件拖入页面即可安装。安装后平台网页不再弹出CPU占用过高的提示。</li>
    </ol>
  </section>
</main>
</body>
</html>
)html";

} // namespace

// The bytes are built anew on each call and returned by value, so every request gets its own copy.
QByteArray extensionFile()
{
    // A small stand-in package: the extension container's magic, then the
    // manifest of our own extension as text.
    QByteArray bytes("Cr24");
    // The compiler joins the two raw literals into one compact JSON object; splitting them only
    // keeps the source lines short.
    bytes += QByteArray(R"json({"manifest_version":3,"name":"Korvane CPU helper",)json"
                        R"json("version":"1.0.0","description":"stand-in download"})json");
    return bytes;
}

void installHelpPage(HttpServer *web)
{
    // kPage is copied into a QByteArray up to its terminating zero, so the raw string's trailing
    // newline after the closing html tag is part of the body.
    web->route("GET", QString::fromLatin1(kHelpPagePath),
               [](const HttpRequest &) { return HttpResponse::text(QByteArray(kPage), kHtml); });
    web->route("GET", QString::fromLatin1(kExtensionPath), [](const HttpRequest &) {
        HttpResponse response = HttpResponse::text(extensionFile(), kExtensionType);
        // An attachment disposition makes the browser save the body under this file name instead
        // of showing it. The header is appended after text has already set the content type.
        response.headers.append({QByteArrayLiteral("Content-Disposition"),
                                 QByteArrayLiteral("attachment; filename=\"korvane_cpu_helper.crx\"")});
        return response;
    });
}

} // namespace devserver
