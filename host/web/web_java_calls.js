// The page's host stands where the app's Java part is on a phone (WebJavaCalls.cpp): it offers
// the methods the game's description names, numbered from 1 in files.json's order, does what
// the description says each does, and keeps whether the banner is shown. The page
// (tools/web/page/boot.js) holds them in `Module.page`, set before the game starts.

mergeInto(LibraryManager.library, {
  web_host_method: function(classPtr, namePtr, signaturePtr) {
    if (!Module.page || typeof Module.page.hostMethod !== 'function') return 0;
    return Module.page.hostMethod(UTF8ToString(classPtr), UTF8ToString(namePtr),
                                  UTF8ToString(signaturePtr));
  },
  web_host_call: function(method) {
    if (!Module.page || typeof Module.page.hostCall !== 'function') return 0;
    return Module.page.hostCall(method) ? 1 : 0;
  },
  web_host_ad_visible: function() {
    return Module.page && Module.page.adVisible ? 1 : 0;
  },
});
