document.getElementById('login').addEventListener('submit', function (event) {
  event.preventDefault();
  var query = 'action=login&username=' + encodeURIComponent(document.getElementById('username').value)
    + '&password=' + encodeURIComponent(document.getElementById('password').value);
  var error = document.getElementById('error');
  fetch('/kmc/?' + query, { method: 'POST' }).then(function (reply) {
    if (reply.status === 429) {
      var wait = parseInt(reply.headers.get('Retry-After') || '60', 10);
      throw new Error('Too many wrong PINs: try again in ' + wait + ' s');
    }
    if (reply.status !== 200)
      throw new Error('Wrong PIN');
    return reply.json();
  }).then(function (answer) {
    window.location.href = answer.site;
  }).catch(function (failure) {
    error.textContent = failure.message;
  });
});
