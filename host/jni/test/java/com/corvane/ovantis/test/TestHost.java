// A host activity for tests: every static method the game calls, recorded with its arguments and
// the thread it came on; the answers a phone would give later wait until the test delivers them,
// on the thread it delivers from (the game's main thread).
package com.corvane.ovantis.test;

import java.util.ArrayList;
import java.util.List;

public final class TestHost {
    private static final List<String> calls = new ArrayList<>();
    private static final List<Runnable> answers = new ArrayList<>();
    public static String accessToken = null;
    public static boolean connected = false;

    private static void record(String call) {
        calls.add(call + " on " + Thread.currentThread().getName());
    }

    public static String takeCalls() {
        String all = String.join("\n", calls);
        calls.clear();
        return all;
    }

    // Runs the waiting answers on the calling thread; returns how many ran.
    public static int deliver() {
        List<Runnable> now = new ArrayList<>(answers);
        answers.clear();
        for (Runnable answer : now) answer.run();
        return now.size();
    }

    public static String getDeviceID() { record("getDeviceID()"); return "jni-device-1"; }
    public static String getAndroidID() { record("getAndroidID()"); return "a1b2c3d4e5f60718"; }
    public static String getDeviceInfo() { record("getDeviceInfo()"); return "Pixel|8"; }
    public static String getBundleID() { record("getBundleID()"); return "com.corvane.Ovantis"; }
    public static String getDeviceModel() { record("getDeviceModel()"); return "Pixel 8 Pro"; }
    public static String getOSVersion() { record("getOSVersion()"); return "14"; }
    public static String getNotificationToken() {
        record("getNotificationToken()");
        return "fcm-token-\u00e9";
    }
    public static String getAccessToken() { record("getAccessToken()"); return accessToken; }
    public static boolean isConnected() { record("isConnected()"); return connected; }

    public static void scheduleNotification(int id, long seconds, String title, String body) {
        record("scheduleNotification(" + id + "," + seconds + "," + title + "," + body + ")");
    }
    public static void unscheduleAllNotifications() { record("unscheduleAllNotifications()"); }
    public static void logoutFacebook() { record("logoutFacebook()"); }

    public static void requestNotificationPermission() {
        record("requestNotificationPermission()");
        answers.add(() -> onNotificationPermissionGranted(true));
    }
    public static void loginFacebook() {
        record("loginFacebook()");
        answers.add(() -> onLoginFacebook("v1.jni-token"));
    }
    public static void purchaseProduct(String productId, int userId) {
        record("purchaseProduct(" + productId + "," + userId + ")");
        answers.add(() -> {
            if (productId.equals("cancelled.product")) {
                onPurchaseFailed(1);
            } else {
                onPurchaseProduct("{\"productId\":\"" + productId + "\"}", "c2ln", userId);
            }
        });
    }
    public static void restoreProduct() {
        record("restoreProduct()");
        answers.add(() -> onPurchaseProduct("{\"productId\":\"restored\"}", "cmVz", 0));
    }
    public static void changeToken(String token) { onChangeToken(token); }

    public static native void onPurchaseProduct(String purchaseData, String signature, int userId);
    public static native void onPurchaseFailed(int code);
    public static native void onLoginFacebook(String token);
    public static native void onNotificationPermissionGranted(boolean granted);
    public static native void onChangeToken(String token);
}
