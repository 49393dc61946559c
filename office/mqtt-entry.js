// What the page takes of the MQTT client: its connect, as the global `mqtt`.
export { connect } from "mqtt";
